/*
 * Reads the values capture and classification need from a program's first bytes. For a header that
 * starts with the EXE signature, it gives the entry offset in the file, the end of the load image
 * and the header size. For other files, the entry is taken from a leading near jump. Any EXE value
 * asked of fewer than kHeadSize bytes comes back as a "no value" constant. IsValidProgramHeader
 * combines these to decide whether the entry lies inside the load image.
 */
#include "analysis/exe_structure.h"

#include <algorithm>

#include "support/byte_io.h"

namespace ravex::analysis {

namespace {

// Byte offsets of the header words this file reads.
constexpr std::size_t kSignatureOffset = 0;
constexpr std::size_t kPageCountOffset = 4;
constexpr std::size_t kHeaderParagraphsOffset = 8;
constexpr std::size_t kInitialIpOffset = 20;
constexpr std::size_t kInitialCsOffset = 22;

constexpr uint8_t kNearJump = 0xE9;

uint16_t WordAt(std::span<const uint8_t> bytes, std::size_t offset) {
  return support::GetU16(bytes.data() + offset);
}

bool HasWholeHeader(std::span<const uint8_t> header) {
  return header.size() >= kHeadSize;
}

// The EXE values below fit easily: at most FFFFFh + FFFF0h for the entry and
// FFFFh * 512 for the load end.
int32_t EntryFromHeader(std::span<const uint8_t> header) {
  // CS * 16 + IP is kept within 20 bits, so CS FFFFh with IP 0010h gives 0. The header paragraphs
  // are then added, making it an offset in the file.
  const uint32_t linear =
      (uint32_t{WordAt(header, kInitialCsOffset)} * 16 + WordAt(header, kInitialIpOffset)) &
      0xFFFFFu;
  return static_cast<int32_t>(linear) + int32_t{WordAt(header, kHeaderParagraphsOffset)} * 16;
}

int32_t LoadEnd(std::span<const uint8_t> header) {
  // Whole 512-byte pages only; 3 pages give 1536.
  return int32_t{WordAt(header, kPageCountOffset)} * 512;
}

}  // namespace

bool StartsWithMz(std::span<const uint8_t> head) {
  return head.size() >= 2 && WordAt(head, kSignatureOffset) == 0x5A4D;
}

bool HasExeSignature(std::span<const uint8_t> head) {
  if (head.size() < 2) return false;
  const uint16_t signature = WordAt(head, kSignatureOffset);
  // Also accepts the two signature bytes in swapped order, which StartsWithMz refuses.
  return signature == 0x5A4D || signature == 0x4D5A;
}

int32_t ExeEntryOffset(std::span<const uint8_t> header) {
  if (!HasWholeHeader(header)) return kNoExeValue;
  return EntryFromHeader(header);
}

int32_t ExeImageEnd(std::span<const uint8_t> header, int32_t fileLength) {
  if (!HasWholeHeader(header)) return kNoExeValue;
  return std::min(LoadEnd(header), fileLength);
}

int32_t ExeHeaderSize(std::span<const uint8_t> header) {
  if (!HasWholeHeader(header)) return kNoExeHeaderSize;
  return int32_t{WordAt(header, kHeaderParagraphsOffset)} * 16;
}

int32_t ComEntryOffset(std::span<const uint8_t> head) {
  // Computed in 32 bits: a jump of FFFDh..FFFFh lands past 64 KB, where no
  // COM image can reach, and the capture must see that rather than a wrap.
  if (head.size() < 3 || head[0] != kNearJump) return 0;
  // Offset after the 3-byte jump: a word of 0100h gives 103h, and FFFEh gives 65537.
  return int32_t{WordAt(head, 1)} + 3;
}

int16_t IsValidProgramHeader(std::span<const uint8_t> head, int32_t fileLength) {
  if (fileLength < kHeadSize || !HasWholeHeader(head)) return 0;
  if (!HasExeSignature(head)) return 0;
  const int32_t entry = EntryFromHeader(head);
  const int32_t headerSize = ExeHeaderSize(head);
  // A header claimed larger than the file is replaced by kNoExeHeaderSize before the comparison.
  const int32_t headerLimit = headerSize > fileLength ? kNoExeHeaderSize : headerSize;
  const int32_t imageEnd = std::min(LoadEnd(head), fileLength);
  // Both bounds are inclusive: a 32-byte header, entry 32 and a 1536-byte image give 1.
  return headerLimit <= entry && entry <= imageEnd ? 1 : 0;
}

}  // namespace ravex::analysis
