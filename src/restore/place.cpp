#include "restore/place.h"

#include <algorithm>
#include <cctype>

#include "platform/dos.h"
#include "restore/free_space.h"
#include "support/file_ops.h"

namespace ravex::restore {

namespace {

constexpr std::string_view kOutputSuffix = "BF";
constexpr std::string_view kCopySuffix = "VR";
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
constexpr uint8_t kNormalFiles = 0;

// DOS renames fail without harm: the files stay as they were.
bool Rename(support::Runtime& rt, std::string_view from, std::string_view to) {
  return rt.dos().Rename(from, to) == platform::kErrNone;
}

// The infected file goes to the copy name and the rebuilt one takes its
// place; should the second rename fail, the first is undone, so that the
// name never stays empty.
int16_t SwapByRenaming(support::Runtime& rt, std::string_view output, std::string_view name,
                       std::string_view copy) {
  if (!Rename(rt, name, copy)) return kNotPlaced;
  if (Rename(rt, output, name)) return kPlaced;
  Rename(rt, copy, name);
  return kNotPlaced;
}

// Copying keeps the infected file's directory entry, and so its place, its
// attributes and its links; renaming needs no room but moves entries.
// kPlaced only when the rebuilt bytes ended up under the name.
int16_t PutInPlace(support::Runtime& rt, std::string_view output, std::string_view name,
                   std::string_view copy) {
  platform::FindState state;
  platform::FindData found;
  uint32_t free = 0;
  uint32_t needed = 0;
  if (rt.dos().FindFirst(name, kNormalFiles, state, found) == platform::kErrNone) {
    free = FreeSpaceOfPath(rt, name);
    needed = found.size / 1024 + 1;
  }
  if (free == 0 || needed > free) return SwapByRenaming(rt, output, name, copy);
  if (CopyFileData(rt, name, copy, false) != 0) return SwapByRenaming(rt, output, name, copy);
  if (CopyFileData(rt, output, name, true) != 0) {
    // A half-written file is gone; the rebuilt one takes the name, or,
    // failing that, the infected copy goes back there.  A file that could
    // not even be opened keeps its name, and both renames fail.
    if (Rename(rt, output, name)) return kPlaced;
    Rename(rt, copy, name);
    return kNotPlaced;
  }
  support::RemoveFile(rt, output);
  return kPlaced;
}

struct CopyFiles {
  int16_t source = support::kNoHandle;
  int16_t destination = support::kNoHandle;
  bool destinationOpen = false;
};

int16_t OpenDestination(support::Runtime& rt, std::string_view destination, bool inPlace,
                        CopyFiles& files) {
  const int16_t r = inPlace ? support::OpenForModify(rt, destination, files.destination)
                            : support::CreateForWrite(rt, destination, files.destination);
  files.destinationOpen = r == 0;
  return r == 0 ? 0 : -1;
}

int16_t CopyContent(support::Runtime& rt, CopyFiles& files, uint8_t* buffer,
                    const support::FileStamp& stamp) {
  int32_t length = -1;
  if (support::GetFileLength(rt, files.source, length) != 0 || length < 0) return -1;
  for (int64_t left = length; left > 0;) {
    const auto n = static_cast<uint32_t>(std::min<int64_t>(kCopyBuffer, left));
    if (support::ReadExact(rt, files.source, buffer, n) != 0 ||
        support::WriteExact(rt, files.destination, buffer, n) != 0)
      return -1;
    left -= n;
  }
  // A zero-length write ends the destination here, cutting off whatever
  // the in-place destination held beyond the copied length.
  if (support::WriteExact(rt, files.destination, buffer, 0) != 0) return -1;
  return support::SetFileStamp(rt, files.destination, stamp) == 0 ? 0 : -1;
}

int16_t RunCopy(support::Runtime& rt, std::string_view source, std::string_view destination,
                bool inPlace, CopyFiles& files, uint8_t* buffer) {
  if (support::OpenForRead(rt, source, files.source) != 0) return -1;
  support::FileStamp stamp;
  if (support::GetFileStamp(rt, files.source, stamp) != 0) return -1;
  if (OpenDestination(rt, destination, inPlace, files) != 0) return -1;
  return CopyContent(rt, files, buffer, stamp);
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

int16_t MakeOutputName(support::Runtime& rt, std::string_view name, std::string& buffer) {
  if (!OutputNameOf(name)) return kNoExtension;
  // Without a name for its copy the file could not be put in place either:
  // it is not worth rebuilding.
  const auto output = FreeDerivedName(rt, name, kOutputSuffix);
  if (!output || !FreeDerivedName(rt, name, kCopySuffix)) return kNoFreeName;
  buffer = *output;
  return kPlaced;
}

int16_t PutRestoredFile(support::Runtime& rt, std::string_view output, std::string_view name,
                        int16_t mode, std::string& copy) {
  copy.clear();
  if (mode != kPutAside && mode != kPutRestored) return kPlaced;
  if (mode == kPutRestored && (output.empty() || SameName(output, name))) return kNotPlaced;
  if (!CopyNameOf(name)) return kNoExtension;
  const auto free = FreeDerivedName(rt, name, kCopySuffix);
  if (mode == kPutAside) {
    if (!free) return kNoFreeName;
    if (!Rename(rt, name, *free)) return kNotPlaced;
    copy = *free;
    return kPlaced;
  }
  const int16_t attributes = support::GetAttributes(rt, name);
  const int16_t placed = free ? PutInPlace(rt, output, name, *free) : kNoFreeName;
  // While the infected file keeps its name the rebuilt bytes are not needed:
  // the table rebuilds them whenever the file can be replaced.  Without it,
  // they stay, as the infected bytes stay in the copy.
  if (placed != kPlaced && Exists(rt, name, kAnyFile)) support::RemoveFile(rt, output);
  if (!free) return placed;
  if (attributes >= 0) support::SetAttributes(rt, name, static_cast<uint8_t>(attributes));
  if (Exists(rt, *free, kAnyFile)) {
    copy = *free;
    support::SetAttributes(rt, copy, 0);
  }
  return placed;
}

int16_t CopyFileData(support::Runtime& rt, std::string_view source, std::string_view destination,
                     bool inPlace) {
  auto* buffer = static_cast<uint8_t*>(rt.heap().Allocate(kCopyBuffer));
  if (buffer == nullptr) {
    rt.ShowMessage(kMsgCopyFailed);
    return -1;
  }
  CopyFiles files;
  const int16_t result = RunCopy(rt, source, destination, inPlace, files, buffer);
  support::CloseFile(rt, files.source);
  support::CloseFile(rt, files.destination);
  rt.heap().Release(buffer);
  if (result != 0) {
    // In place, the destination is half the infected file and half the
    // rebuilt one; a new copy is incomplete.  Neither may stay.
    if (files.destinationOpen) rt.dos().Delete(destination);
    rt.ShowMessage(kMsgCopyFailed);
  }
  return result;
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
