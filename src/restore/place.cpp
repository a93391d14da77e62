#include "restore/place.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/dos.h"
#include "restore/free_space.h"
#include "support/file_ops.h"

namespace ravex::restore {

namespace {

constexpr std::size_t kExtension = 3;
// Characters that would make the derived name a different path or a pattern.
constexpr std::string_view kNotInName = "\\/:.*?";
// Variants ~1 .. ~99 keep a name part of eight characters, as DOS names have.
constexpr int kVariants = 99;
constexpr std::size_t kNamePart = 8;

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

bool Exists(support::Runtime& rt, std::string_view path, uint8_t mask) {
  platform::FindState state;
  platform::FindData found;
  return rt.dos().FindFirst(path, mask, state, found) == platform::kErrNone;
}

constexpr uint8_t kAnyFile = platform::kAttrReadOnly | platform::kAttrHidden;
constexpr uint8_t kAnyEntry = platform::kAttrReadOnly | platform::kAttrHidden |
                              platform::kAttrSystem | platform::kAttrDirectory;

// DOS renames fail without harm: the files stay as they were.
bool Rename(support::Runtime& rt, std::string_view from, std::string_view to) {
  return rt.dos().Rename(from, to) == platform::kErrNone;
}

// DOS refuses to rename a file that another program has open; a file that
// cannot be opened with everyone else locked out is held elsewhere.
bool NobodyHolds(support::Runtime& rt, std::string_view name) {
  int16_t handle = support::kNoHandle;
  if (rt.dos().Open(name, platform::kAccessRead | platform::kShareDenyAll, handle) !=
      platform::kErrNone)
    return false;
  rt.dos().Close(handle);
  return true;
}

// The rebuilt file is whole and on the disk; two renames put it in place, so
// that at no instant does the name hold half of anything: it holds the
// infected file, or nothing while the infected file is under the copy name,
// or the rebuilt file.  The attributes travel with the files before the
// renames, so that a run cut short between them leaves nothing to set but
// the renames themselves.  Should the second rename fail, the first is
// undone.
int16_t SwapByRenaming(support::Runtime& rt, std::string_view output, std::string_view name,
                       std::string_view copy) {
  if (!NobodyHolds(rt, name)) return kNotPlaced;
  const int16_t attributes = support::GetAttributes(rt, name);
  if (attributes >= 0) support::SetAttributes(rt, output, static_cast<uint8_t>(attributes));
  support::SetAttributes(rt, name, 0);
  auto giveBack = [&] {
    if (attributes >= 0) support::SetAttributes(rt, name, static_cast<uint8_t>(attributes));
    support::SetAttributes(rt, output, 0);
  };
  if (!Rename(rt, name, copy)) {
    giveBack();
    return kNotPlaced;
  }
  if (Rename(rt, output, name)) return kPlaced;
  if (Rename(rt, copy, name)) giveBack();
  return kNotPlaced;
}

}  // namespace

std::optional<std::string> DerivedName(std::string_view name, std::string_view suffix) {
  if (suffix.size() != 2 || name.size() < kExtension + 2) return std::nullopt;
  const std::size_t dot = name.size() - kExtension - 1;
  if (name[dot] != '.') return std::nullopt;
  if (kNotInName.find(name[dot - 1]) != std::string_view::npos) return std::nullopt;
  for (char c : name.substr(dot + 1))
    if (kNotInName.find(c) != std::string_view::npos) return std::nullopt;
  if (name.find_first_of("*?") != std::string_view::npos) return std::nullopt;
  std::string derived(name);
  derived.replace(derived.size() - suffix.size(), suffix.size(), suffix);
  return derived;
}

std::string NameVariant(std::string_view derived, int n) {
  const std::size_t dot = derived.size() - kExtension - 1;
  const std::size_t slash = derived.find_last_of("\\:", dot);
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string tail = "~" + std::to_string(n);
  std::size_t keep = dot - start;
  if (keep + tail.size() > kNamePart) keep = kNamePart > tail.size() ? kNamePart - tail.size() : 1;
  return std::string(derived.substr(0, start + keep)) + tail + std::string(derived.substr(dot));
}

std::optional<std::string> FreeDerivedName(support::Runtime& rt, std::string_view name,
                                           std::string_view suffix) {
  const auto derived = DerivedName(name, suffix);
  if (!derived) return std::nullopt;
  auto free = [&](const std::string& candidate) {
    return !SameName(candidate, name) && !Exists(rt, candidate, kAnyEntry);
  };
  if (free(*derived)) return derived;
  for (int n = 1; n <= kVariants; ++n) {
    std::string variant = NameVariant(*derived, n);
    if (free(variant)) return variant;
  }
  return std::nullopt;
}

std::optional<std::string> OutputNameOf(std::string_view name) {
  return DerivedName(name, kOutputSuffix);
}

std::optional<std::string> CopyNameOf(std::string_view name) {
  return DerivedName(name, kCopySuffix);
}

int16_t MakePlacementNames(support::Runtime& rt, std::string_view name, PlacementNames& names) {
  if (!OutputNameOf(name)) return kNoExtension;
  // Without a name for its copy the file could not be put in place either:
  // it is not worth rebuilding.
  auto output = FreeDerivedName(rt, name, kOutputSuffix);
  auto copy = FreeDerivedName(rt, name, kCopySuffix);
  if (!output || !copy) return kNoFreeName;
  names.output = std::move(*output);
  names.copy = std::move(*copy);
  return kPlaced;
}

int16_t PutRestoredFile(support::Runtime& rt, const PlacementNames& names, std::string_view name,
                        std::string& copy) {
  copy.clear();
  if (names.output.empty() || names.copy.empty() || SameName(names.output, name) ||
      SameName(names.copy, name))
    return kNotPlaced;
  const int16_t placed = SwapByRenaming(rt, names.output, name, names.copy);
  // While the infected file keeps its name the rebuilt bytes are not needed:
  // the table rebuilds them whenever the file can be replaced.  Without it,
  // they stay, as the infected bytes stay in the copy.
  const bool nameHeld = Exists(rt, name, kAnyFile);
  if (placed != kPlaced && nameHeld) support::RemoveFile(rt, names.output);
  if (placed == kPlaced || !nameHeld) copy = names.copy;
  return placed;
}

int16_t PutAside(support::Runtime& rt, std::string_view name, std::string& copy) {
  copy.clear();
  if (!CopyNameOf(name)) return kNoExtension;
  const auto free = FreeDerivedName(rt, name, kCopySuffix);
  if (!free) return kNoFreeName;
  if (!Rename(rt, name, *free)) return kNotPlaced;
  copy = *free;
  return kPlaced;
}

int16_t DeleteInfectedCopy(support::Runtime& rt, std::string_view copy) {
  if (!copy.empty() && Exists(rt, copy, kAnyFile)) support::RemoveFile(rt, copy);
  return 0;
}

uint32_t FreeSpaceOfPath(support::Runtime& rt, std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return 0;
  return FreeKilobytes(rt, name[0]);
}

}  // namespace ravex::restore
