/*
 * Converts between a raw 32-byte slot and DirEntry, and between a user's name and the blank-padded
 * 11-byte stored form. FAT32 keeps the high half of the start cluster at offset 20, so decode and
 * encode use it only when fat32 is set; otherwise the cluster is cut to 16 bits.
 */
#include "platform/image/dir_entry.h"

#include <cstring>

#include "platform/le_bytes.h"

namespace ravex::platform::image {

namespace {

bool ShortNameByte(uint8_t b) {
  // Control bytes, DEL, blank and the listed punctuation are refused, the dot included, since it
  // only separates base and extension.
  if (b < 0x20 || b == 0x7F) return false;
  return std::strchr("\"*+,./:;<=>?[\\]| ", b) == nullptr;
}

}  // namespace

SlotKind KindOf(const uint8_t* raw) {
  if (raw[0] == kEndOfDirectory) return SlotKind::kEnd;
  if (raw[0] == kDeletedEntry) return SlotKind::kFree;
  // Only the low six attribute bits are compared, so the two top bits do not hide a long-name
  // slot.
  if ((raw[11] & 0x3F) == kLongNameAttr) return SlotKind::kLongName;
  return SlotKind::kEntry;
}

DirEntry DecodeEntry(const uint8_t* raw, bool fat32) {
  DirEntry e;
  std::memcpy(e.name.data(), raw, e.name.size());
  e.attr = raw[11];
  e.time = GetU16(raw + 22);
  e.date = GetU16(raw + 24);
  e.cluster = GetU16(raw + 26) | (fat32 ? uint32_t{GetU16(raw + 20)} << 16 : 0);
  e.size = GetU32(raw + 28);
  return e;
}

void EncodeEntry(const DirEntry& e, bool fat32, uint8_t* raw) {
  std::memcpy(raw, e.name.data(), e.name.size());
  raw[11] = e.attr;
  PutU16(raw + 22, e.time);
  PutU16(raw + 24, e.date);
  PutU16(raw + 26, static_cast<uint16_t>(e.cluster));
  if (fat32) PutU16(raw + 20, static_cast<uint16_t>(e.cluster >> 16));
  PutU32(raw + 28, e.size);
}

std::string DisplayName(const ShortName& n, bool label) {
  std::string base(n.begin(), n.begin() + 8);
  std::string ext(n.begin() + 8, n.end());
  if (label) {
    std::string all = base + ext;
    while (!all.empty() && all.back() == ' ') all.pop_back();
    return all;
  }
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  // A stored 05h stands for a leading E5h, because E5h in the first byte marks the slot deleted.
  if (!base.empty() && static_cast<uint8_t>(base[0]) == kKanjiE5) base[0] = static_cast<char>(0xE5);
  return ext.empty() ? base : base + "." + ext;
}

std::optional<ShortName> ToShortName(std::string_view upper) {
  ShortName n;
  n.fill(' ');
  if (upper == "." || upper == "..") {
    std::memcpy(n.data(), upper.data(), upper.size());
    return n;
  }
  const std::size_t dot = upper.find('.');
  const std::string_view base = upper.substr(0, dot);
  // The split is at the first dot, so for "A.B.C" the extension is "B.C", which the byte check
  // below refuses.
  const std::string_view ext = dot == std::string_view::npos ? "" : upper.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return std::nullopt;
  for (const char c : base)
    if (!ShortNameByte(static_cast<uint8_t>(c))) return std::nullopt;
  for (const char c : ext)
    if (!ShortNameByte(static_cast<uint8_t>(c))) return std::nullopt;
  std::memcpy(n.data(), base.data(), base.size());
  std::memcpy(n.data() + 8, ext.data(), ext.size());
  if (n[0] == kDeletedEntry) n[0] = kKanjiE5;
  return n;
}

uint8_t ShortNameChecksum(const ShortName& n) {
  uint8_t sum = 0;
  // Rotate right by one bit, then add the byte, all modulo 256.
  for (const uint8_t b : n) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + b);
  return sum;
}

}  // namespace ravex::platform::image
