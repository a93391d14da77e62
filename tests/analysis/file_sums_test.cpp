/*
 * Checks three file sums against a plain reference loop: a 32-bit sum of double words, a 16-bit
 * sum of words, and a 16-bit sum of each word XORed with its running index. It covers every length
 * up to 300 at odd addresses, large buffers past the index wrap, input fed in pieces through
 * SumAccumulator, and a file read through the DOS layer with its failure messages. It also checks
 * CheckBufferSums against restore information built from the reference sums.
 */
#include "analysis/file_sums.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <vector>

#include "platform/testing/test_machine.h"

namespace ravex::analysis {
namespace {

using platform::testing::DosOp;
using platform::testing::TestMachine;

// The sums exactly as the format describes them: 8192-byte chunks, the last
// one zero-filled, (n + 1) / 2 words and (n + 3) / 4 double words per chunk.
FileSums Straightforward(const std::vector<uint8_t>& bytes) {
  FileSums s;
  // k counts words over all chunks and is never reset, so it wraps after 65536 words.
  uint16_t k = 0;
  for (std::size_t at = 0; at < bytes.size(); at += 8192) {
    const std::size_t n = std::min<std::size_t>(8192, bytes.size() - at);
    std::vector<uint8_t> chunk(8192, 0);
    std::copy(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n),
              chunk.begin());
    // An odd length takes one more word whose high byte is the zero fill. For n = 5 that is 3
    // words and 2 double words.
    for (std::size_t i = 0; i < (n + 1) / 2; ++i) {
      const uint16_t w = static_cast<uint16_t>(chunk[2 * i] | chunk[2 * i + 1] << 8);
      s.word = static_cast<uint16_t>(s.word + w);
      s.indexed = static_cast<uint16_t>(s.indexed + (w ^ k));
      ++k;
    }
    for (std::size_t i = 0; i < (n + 3) / 4; ++i)
      s.whole += uint32_t{chunk[4 * i]} | uint32_t{chunk[4 * i + 1]} << 8 |
                 uint32_t{chunk[4 * i + 2]} << 16 | uint32_t{chunk[4 * i + 3]} << 24;
  }
  return s;
}

// The same seed gives the same bytes, so the reference and the tested code see identical input.
std::vector<uint8_t> Random(std::size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(gen());
  return v;
}

void ExpectSums(const FileSums& want, const FileSums& got, std::size_t n) {
  EXPECT_EQ(want.whole, got.whole) << n;
  EXPECT_EQ(want.word, got.word) << n;
  EXPECT_EQ(want.indexed, got.indexed) << n;
}

TEST(FileSums, EveryShortLengthMatchesTheStraightforwardLoop) {
  for (std::size_t n = 0; n <= 300; ++n) {
    const auto bytes = Random(n, static_cast<uint32_t>(n));
    ExpectSums(Straightforward(bytes), SumsOf(bytes), n);
    // From an odd address too: the vectors must not need aligned data.
    std::vector<uint8_t> shifted(n + 1);
    std::copy(bytes.begin(), bytes.end(), shifted.begin() + 1);
    ExpectSums(Straightforward(bytes), SumsOf(std::span(shifted).subspan(1)), n);
  }
}

TEST(FileSums, LargeBuffersAndIndexWrap) {
  // Past 65536 words the index wraps; all-FF data makes every lane carry.
  for (std::size_t n : {8191u, 8192u, 8193u, 131072u + 7u, 300001u, 1u << 20}) {
    // The lengths fall on both sides of the 8192-byte chunk and pass 131072 bytes, the point where
    // the word index wraps.
    ExpectSums(Straightforward(Random(n, 7)), SumsOf(Random(n, 7)), n);
    const std::vector<uint8_t> ones(n, 0xFF);
    ExpectSums(Straightforward(ones), SumsOf(ones), n);
  }
}

TEST(FileSums, PiecesOfWholeDoubleWordsGiveTheSameSums) {
  const auto bytes = Random(50001, 3);
  // Every piece is a multiple of four bytes; only the last one, of the 50001, is shorter.
  for (std::size_t piece : {4u, 12u, 36u, 100u, 8192u}) {
    SumAccumulator acc;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      acc.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
    ExpectSums(Straightforward(bytes), acc.sums(), piece);
  }
}

class FileSumsOnFile : public ::testing::Test {
 protected:
  FileSumsOnFile() : rt(tm.machine()) {
    rt.showMessage = [this](int16_t id) {
      shown.push_back(id);
      return int16_t{1};
    };
  }
  // Writes the bytes to C:\F.BIN and opens it through the emulated DOS calls. The handle stays
  // open for the test to reuse.
  int16_t Open(const std::vector<uint8_t>& bytes) {
    std::ofstream(tm.HostDir('C') / "F.BIN", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    int16_t h = -1;
    EXPECT_EQ(0, tm.machine().dos().Open("C:\\F.BIN", 0x40, h));
    return h;
  }
  TestMachine tm;
  support::Runtime rt;
  std::vector<int16_t> shown;
};

TEST_F(FileSumsOnFile, ComputesFromTheStartAndReportsFailures) {
  const auto bytes = Random(20000, 11);
  const int16_t h = Open(bytes);
  uint32_t position = 0;
  tm.machine().dos().Seek(h, 777, platform::kSeekSet, position);  // sums always start at 0
  uint32_t whole = 0;
  uint16_t word = 0, indexed = 0;
  ASSERT_EQ(0, ComputeFileSums(rt, h, 20000, whole, word, indexed));
  ExpectSums(Straightforward(bytes), FileSums{whole, word, indexed}, bytes.size());
  // The overload filling a FileSums gives the same sums for every read size, down to four bytes.
  for (uint32_t readSize : {4u, 12u, 8192u, kSumReadSize}) {
    FileSums sums;
    ASSERT_EQ(0, ComputeFileSums(rt, h, 20000, sums, nullptr, readSize));
    ExpectSums(Straightforward(bytes), sums, readSize);
  }

  // A length the file cannot give is a read failure (a file that shrank).
  EXPECT_EQ(1, ComputeFileSums(rt, h, 20001, whole, word, indexed));
  tm.faults().Fail(DosOp::kSeek, platform::kErrAccessDenied);
  // A failed seek is also reported as 1. The two failures show messages 208 then 210, in that
  // order.
  EXPECT_EQ(1, ComputeFileSums(rt, h, 100, whole, word, indexed));
  EXPECT_EQ((std::vector<int16_t>{208, 210}), shown);
}

TEST(CheckBufferSums, AcceptsOnlyTheRecordedContent) {
  auto bytes = Random(1001, 5);
  // Words 0 and 2 are made 2 and 0 so they differ, which the swap below needs.
  bytes[0] = 2, bytes[1] = 0, bytes[4] = 0, bytes[5] = 0;  // words 0 and 2
  const FileSums s = Straightforward(bytes);
  tables::RestoreInfo info;
  info.fileLength = 1001;
  info.wholeSum = s.whole;
  info.wordSum = s.word;
  info.indexedSum = s.indexed;
  auto longer = bytes;
  longer.push_back(0x55);  // bytes past the file length do not count
  // 0 means all three sums match over fileLength bytes. A short buffer or any changed byte gives
  // 3.
  EXPECT_EQ(0, CheckBufferSums(info, longer));
  EXPECT_EQ(3, CheckBufferSums(info, std::span(bytes).first(1000)));
  for (std::size_t at : {0u, 500u, 1000u}) {
    auto changed = bytes;
    changed[at] ^= 0x01;
    EXPECT_EQ(3, CheckBufferSums(info, changed)) << at;
  }
  // Words 0 and 2 swapped keep both plain sums; the indexed sum tells them apart.
  auto swapped = bytes;
  // The plain sums ignore order, but the indexed one does not. Before the swap, words 0 and 2 add
  // (2 ^ 0) + (0 ^ 2) = 4; after it they add (0 ^ 0) + (2 ^ 2) = 0.
  std::swap(swapped[0], swapped[4]);
  std::swap(swapped[1], swapped[5]);
  EXPECT_EQ(3, CheckBufferSums(info, swapped));
}

}  // namespace
}  // namespace ravex::analysis
