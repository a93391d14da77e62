// Looking for the clean file's bytes in an infected one.
#include "restore/search.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/testing/fault_dos.h"
#include "restore_fixture.h"

namespace ravex::restore::testing {
namespace {

// Each call writes the file to the host directory, then opens and searches it through the
// runtime's DOS calls; only the search's own reads go through DOS.
class SearchTest : public RestoreFixture {
 protected:
  int32_t Search(const Bytes& file, int32_t limit, const uint8_t* pattern, int32_t m,
                 int32_t start) {
    Put("S.BIN", file);
    int16_t h = support::kNoHandle;
    EXPECT_EQ(0, support::OpenForRead(rt, "C:\\S.BIN", h));
    // Per the cases below, the result is the offset of the first match that starts at or after
    // start and ends at or before limit, or kNotFound.
    const int32_t at = SearchInFile(rt, h, limit, pattern, m, start);
    support::CloseFile(rt, h);
    return at;
  }
};

TEST_F(SearchTest, InFileFindsTheFirstOccurrenceWithinItsBounds) {
  // The pattern at 8187 is copied to 3000, so searching from 0 finds the copy first and searching
  // from 3001 finds the original.
  Bytes file = Random(20000, 40);
  // The same 10 bytes at 3000 and straddling the first chunk boundary.
  std::memcpy(file.data() + 3000, file.data() + 8187, 10);
  const uint8_t* across = file.data() + 8187;
  const uint8_t* late = file.data() + 19990;
  const struct {
    const char* what;
    int32_t limit;
    const uint8_t* pattern;
    int32_t m;
    int32_t start;
    int32_t result;
  } cases[] = {
      {"first of two", 20000, across, 10, 0, 3000},
      {"across a chunk boundary", 20000, across, 10, 3001, 8187},
      {"across the boundary of a chunk counted from start", 20000, late, 10, 11797, 19990},
      {"ending exactly at the limit", 20000, late, 10, 0, 19990},
      {"ending one byte beyond the limit", 19999, late, 10, 0, kNotFound},
      {"starting at start", 20000, across, 10, 8187, 8187},
      {"before start", 20000, across, 10, 8188, kNotFound},
      {"longer than the room", 5, across, 10, 0, kNotFound},
      {"empty pattern", 20000, across, 0, 0, kNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The limit is inclusive of the pattern's end: 19990 + 10 = 20000 is found with limit 20000
    // but not with 19999.
    EXPECT_EQ(c.result, Search(file, c.limit, c.pattern, c.m, c.start));
  }
}

// The read fault is armed only after the file exists; Put writes through the host file system, so
// the fault can hit only the search's reads. The search gives kSearchFailed and shows kMsgRead
// exactly once.
TEST_F(SearchTest, InFileReportsAFailedRead) {
  const Bytes file = Random(20000, 41);
  tm.faults().Fail(platform::testing::DosOp::kRead, platform::kErrReadFault, 1);
  shown.clear();
  EXPECT_EQ(kSearchFailed, Search(file, 20000, file.data() + 15000, 10, 0));
  EXPECT_EQ(std::vector<int16_t>{support::kMsgRead}, shown);
}

// SearchInBuffer returns 0 both for no match and for a match at index 0. p5 would end on the last
// byte, yet it is not found. A negative length also gives 0.
TEST(SearchInBufferTest, AnOccurrenceAtIndexZeroCountsAsNone) {
  const Bytes b = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t p0[] = {1, 2, 3};
  const uint8_t p4[] = {5, 6, 7};
  const uint8_t p5[] = {6, 7, 8};
  EXPECT_EQ(0, SearchInBuffer(b.data(), 8, p0, 3));
  EXPECT_EQ(4, SearchInBuffer(b.data(), 8, p4, 3));
  EXPECT_EQ(0, SearchInBuffer(b.data(), 8, p5, 3)) << "j + k must stay below the length";
  EXPECT_EQ(0, SearchInBuffer(b.data(), -6, p4, 3));
}

// XorKey returns the one key that maps every byte of the first buffer onto the second, or 0. Equal
// buffers therefore give 0 as well, the same as a mix of keys.
TEST(XorKeyTest, OneKeyForEveryByteOrNone) {
  const uint8_t a[] = {0x10, 0x20, 0x30};
  const uint8_t same[] = {0x10, 0x20, 0x30};
  const uint8_t keyed[] = {0x10 ^ 0x5A, 0x20 ^ 0x5A, 0x30 ^ 0x5A};
  const uint8_t mixed[] = {0x10 ^ 0x5A, 0x20 ^ 0x5A, 0x30 ^ 0x5B};
  EXPECT_EQ(0, XorKey(a, same, 3));
  EXPECT_EQ(0x5A, XorKey(a, keyed, 3));
  EXPECT_EQ(0, XorKey(a, mixed, 3));
}

}  // namespace
}  // namespace ravex::restore::testing
