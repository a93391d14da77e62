// Where a program starts and how much of its file DOS loads, from the first
// 32 bytes of the file.  A file that starts with the letters M Z is an EXE
// with a relocatable header; anything else is a memory image loaded at 100h
// (the COM rule), device drivers and batch files included.
//
// Every value is a signed 32-bit file offset or length.  The functions read
// only the bytes the caller says are available and never touch a file.
#pragma once

#include <cstdint>
#include <span>

namespace ravex::analysis {

// Size of the part of a file the structure values are taken from.
inline constexpr int32_t kHeadSize = 32;

// Results of the EXE functions when fewer than 32 bytes are available.
inline constexpr int32_t kNoExeValue = 0x7FFFFFF0;
inline constexpr int32_t kNoExeHeaderSize = 0x7FFFFFFF;

// The first two bytes are M Z (the word 5A4Dh).
bool StartsWithMz(std::span<const uint8_t> head);
// The first two bytes are M Z or Z M; the content test accepts either order.
bool HasExeSignature(std::span<const uint8_t> head);

// ((CS * 16 + IP) mod 2^20) + header size.
int32_t ExeEntryOffset(std::span<const uint8_t> header);
// min(page count * 512, file length).
int32_t ExeImageEnd(std::span<const uint8_t> header, int32_t fileLength);
// Header paragraphs * 16.
int32_t ExeHeaderSize(std::span<const uint8_t> header);
// File offset of the target of a leading near jump (E9h), else 0.
int32_t ComEntryOffset(std::span<const uint8_t> head);

// The content test of the classification: 1 when the head is an EXE header
// whose entry point lies between the end of the header and the end of the
// load image (both ends allowed), else 0.
int16_t IsValidProgramHeader(std::span<const uint8_t> head, int32_t fileLength);

}  // namespace ravex::analysis
