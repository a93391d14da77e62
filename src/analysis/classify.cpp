#include "analysis/classify.h"

#include <algorithm>
#include <array>

#include "analysis/exe_structure.h"
#include "support/file_ops.h"

namespace ravex::analysis {

namespace {

struct FixedExtension {
  std::string_view text;
  uint16_t kind;
};

// In the order in which they are tried.
constexpr std::array<FixedExtension, 5> kFixedExtensions = {{
    {"COM", kKindCom},
    {"EXE", kKindExe},
    {"BAT", kKindBat},
    {"SYS", kKindSys},
    {"XTP", kKindXtp},
}};

void UpperCaseLatin(std::string& name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// The text after the last dot that is not the first character; empty when
// there is no such dot or nothing follows it.
std::string_view ExtensionOf(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  for (std::size_t i = name.size(); i-- > 1;)
    if (name[i] == '.') return name.substr(i + 1);
  return {};
}

// A slot is 4 bytes, normally 3 characters and a zero.  A slot of a foreign
// settings file may lack its zero; it then ends with its fourth byte rather
// than running on into the next slot.
uint8_t SlotChar(const support::SettingsRecord& settings, std::size_t slot, std::size_t i) {
  if (i >= support::kExtensionSlotSize) return 0;
  return settings[support::kExtensionTableOffset + slot * support::kExtensionSlotSize + i];
}

bool SlotMatches(const support::SettingsRecord& settings, std::size_t slot,
                 std::string_view extension) {
  for (std::size_t i = 0; i < extension.size(); ++i) {
    const uint8_t c = SlotChar(settings, slot, i);
    if (c != '?' && c != static_cast<uint8_t>(extension[i])) return false;
  }
  return true;
}

}  // namespace

int16_t MatchExtensionSlots(const support::SettingsRecord& settings, std::string_view extension) {
  extension = extension.substr(0, extension.find('\0'));
  for (std::size_t slot = kFirstFreeSlot; slot < support::kExtensionSlotCount; ++slot)
    if (SlotMatches(settings, slot, extension)) return 1;
  return 0;
}

uint16_t ClassifyByExtension(const support::SettingsRecord& settings, std::string& name) {
  UpperCaseLatin(name);
  const std::string_view extension = ExtensionOf(name);
  if (extension.empty()) return 0;
  for (const FixedExtension& fixed : kFixedExtensions)
    if (extension == fixed.text) return fixed.kind;
  return MatchExtensionSlots(settings, extension) ? kKindSlot : 0;
}

uint16_t ClassifyFile(support::Runtime& rt, std::string& name) {
  const uint16_t kind = ClassifyByExtension(rt.settings.record, name);
  int16_t handle = support::kNoHandle;
  if (support::OpenForRead(rt, name, handle) != 0) return kind;

  uint16_t result = kind;
  int32_t length = 0;
  if (support::GetFileLength(rt, handle, length) == 0 && length > 0) {
    std::array<uint8_t, kHeadSize> head{};
    const int32_t count = std::min(length, kHeadSize);
    if (support::ReadExact(rt, handle, head.data(), static_cast<uint32_t>(count)) == 0 &&
        IsValidProgramHeader(std::span(head.data(), static_cast<std::size_t>(count)), length))
      result |= kKindExe;
  }
  support::CloseFile(rt, handle);
  return result;
}

int16_t QualifiesForTable(support::Runtime& rt, std::string& name) {
  // With the content check off the TransferFile reader has already let
  // through only names with a listed extension.
  if (rt.settings.contentCheck == 0) return 1;
  return (ClassifyFile(rt, name) & kKindExecutable) != 0 ? 1 : 0;
}

}  // namespace ravex::analysis
