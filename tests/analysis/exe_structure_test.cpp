/*
 * Tests the numbers read from a 32-byte program head. The entry offset is CS:IP plus the header
 * size, and the image end is the page count times 512, capped at the file length. The content test
 * requires the entry to lie within the image. A COM file's entry is found by following a leading
 * near jump. Heads are built from little-endian words at the MZ offsets: pages at 4, header
 * paragraphs at 8, IP at 20 and CS at 22. Heads shorter than 32 bytes give sentinel values.
 */
#include "analysis/exe_structure.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace ravex::analysis {
namespace {

using Head = std::array<uint8_t, 32>;

void PutWord(Head& h, std::size_t at, uint16_t v) {
  h[at] = static_cast<uint8_t>(v);
  h[at + 1] = static_cast<uint8_t>(v >> 8);
}

// reversed writes ZM instead of MZ, which HasExeSignature accepts but StartsWithMz does not.
Head ExeHead(uint16_t pages, uint16_t paragraphs, uint16_t cs, uint16_t ip, bool reversed = false) {
  Head h{};
  h[0] = reversed ? 'Z' : 'M';
  h[1] = reversed ? 'M' : 'Z';
  PutWord(h, 4, pages);
  PutWord(h, 8, paragraphs);
  PutWord(h, 20, ip);
  PutWord(h, 22, cs);
  return h;
}

struct ExeCase {
  const char* what;
  Head head;
  int32_t fileLength;
  int32_t entry, imageEnd, headerSize;
  int16_t valid;
};

TEST(ExeStructure, ValuesAndContentTest) {
  // Wrapping case: 0xFFFF * 16 + 0x10 is 0x100000, which masks to 0 in 20 bits, and the
  // two-paragraph header then gives 32. Three pages give 1536 under a 2000-byte file but only 1000
  // for a 1000-byte file. A header of 0x1000 paragraphs (65536 bytes) is larger than the file and
  // fails.
  const ExeCase cases[] = {
      // CS:IP wraps within the megabyte before the header is added.
      {"wrapping CS", ExeHead(4, 2, 0xFFFF, 0x0010), 2000, 32, 2000, 32, 1},
      {"load end below file", ExeHead(3, 2, 0, 0x100), 2000, 32 + 0x100, 1536, 32, 1},
      {"load end above file", ExeHead(3, 2, 0, 0x100), 1000, 32 + 0x100, 1000, 32, 1},
      // Entry exactly at the image end counts for the content test.
      {"entry at image end", ExeHead(1, 2, 0, 480), 2000, 512, 512, 32, 1},
      {"entry past image end", ExeHead(1, 2, 0, 481), 2000, 513, 512, 32, 0},
      {"entry far past the image", ExeHead(4, 4, 0xFFFF, 0x0000), 2000, 0xFFFF0 + 64, 2000, 64, 0},
      {"header larger than file", ExeHead(200, 0x1000, 0, 0), 2000, 0x10000, 2000, 0x10000, 0},
      {"largest values", ExeHead(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF), 0x7FFFFFFF,
       ((0xFFFF0 + 0xFFFF) & 0xFFFFF) + 0xFFFF0, 0xFFFF * 512, 0xFFFF0, 1},
      {"reversed signature", ExeHead(4, 2, 0, 0), 2000, 32, 2000, 32, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.entry, ExeEntryOffset(c.head));
    EXPECT_EQ(c.imageEnd, ExeImageEnd(c.head, c.fileLength));
    EXPECT_EQ(c.headerSize, ExeHeaderSize(c.head));
    EXPECT_EQ(c.valid, IsValidProgramHeader(c.head, c.fileLength));
  }
}

TEST(ExeStructure, SignatureOrderAndShortHeads) {
  const Head zm = ExeHead(4, 2, 0, 0, true);
  EXPECT_TRUE(HasExeSignature(zm));
  EXPECT_FALSE(StartsWithMz(zm));
  EXPECT_TRUE(StartsWithMz(ExeHead(4, 2, 0, 0)));

  const Head mz = ExeHead(4, 2, 0, 0);
  const std::span<const uint8_t> shortHead(mz.data(), 31);
  // A 31-byte head gives the sentinels instead of a read past its end.
  EXPECT_EQ(kNoExeValue, ExeEntryOffset(shortHead));
  EXPECT_EQ(kNoExeValue, ExeImageEnd(shortHead, 1000));
  EXPECT_EQ(kNoExeHeaderSize, ExeHeaderSize(shortHead));
  // A 31-byte file never counts, whatever its bytes.
  EXPECT_EQ(0, IsValidProgramHeader(mz, 31));
  EXPECT_EQ(0, IsValidProgramHeader(shortHead, 1000));

  Head plain{};
  plain[0] = 'X';
  EXPECT_EQ(0, IsValidProgramHeader(plain, 1000));
}

TEST(ExeStructure, ComEntryFollowsOnlyNearJumps) {
  // The entry is 3 plus the 16-bit displacement taken as unsigned. So E9 FD 01 gives 0x1FD + 3 =
  // 0x200, and E9 FF FF gives 0x10002. Any other first byte, or fewer than three bytes, gives 0.
  struct ComCase {
    std::vector<uint8_t> head;
    int32_t entry;
  } cases[] = {
      {{0xE9, 0xFD, 0x01}, 0x200},
      {{0xE9, 0xFE, 0xFF}, 0x10001},  // no 16-bit wrap
      {{0xE9, 0xFF, 0xFF, 0x90}, 0x10002},
      {{0xE9, 0x00, 0x00}, 3},
      {{0xEB, 0x10, 0x90}, 0},  // short jump
      {{0x90, 0xE9, 0x10}, 0},
      {{0xE9, 0x10}, 0},  // a 2-byte file has no whole jump
      {{}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.entry, ComEntryOffset(c.head)) << c.head.size();
}

}  // namespace
}  // namespace ravex::analysis
