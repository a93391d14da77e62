// The stored form of the record stream: zero-run packing, the escape byte and
// the rolling key, checked against the written format byte for byte.
#include <gtest/gtest.h>

#include "table_fixture.h"
#include "tables/table_stream.h"

namespace ravex::tables::testing {
namespace {

constexpr const char* kPath = "C:\\T.TBL";

class PackingTest : public TablesTest {
 protected:
  // The stored bytes, before keying, that the writer makes of one logical
  // stream handed over in pieces of the given size.
  Bytes StoreUnkeyed(const Bytes& logical, std::size_t piece) {
    TableContext ctx;
    EXPECT_EQ(0, CreateTable(rt, kPath, ctx));
    for (std::size_t i = 0; i < logical.size(); i += piece) {
      const std::size_t n = std::min(piece, logical.size() - i);
      EXPECT_TRUE(WriteTableBytes(rt, ctx, logical.data() + i, static_cast<uint32_t>(n)));
    }
    EXPECT_TRUE(FlushTableBuffer(rt, ctx));
    CloseTable(rt, ctx);
    const Bytes file = ReadDosFile(kPath);
    return Key(Bytes(file.begin() + 48, file.end()));
  }
};

TEST_F(PackingTest, ExamplesOfTheFormat) {
  struct Case {
    Bytes logical;
    Bytes stored;
  };
  const Bytes z255(255, 0);
  Bytes z256then7(256, 0);
  z256then7.push_back(0x07);
  const std::vector<Case> cases = {
      {z255, {0xFE, 0xFF}},
      {z256then7, {0xFE, 0xFF, 0x00, 0x07}},
      {{0xFE}, {0xFE, 0x00}},
      {{0x00, 0xFE}, {0x00, 0xFE, 0x00}},
      {{0x00, 0x00, 0x00, 0xFE}, {0xFE, 0x03, 0xFE, 0x00}},
      {{0x00, 0x00, 0x41}, {0xFE, 0x02, 0x41}},
      {{0x41, 0x00, 0x42}, {0x41, 0x00, 0x42}},
      {{0xFE, 0xFE}, {0xFE, 0x00, 0xFE, 0x00}},
  };
  for (const auto& c : cases) {
    // A run is kept across write calls, so the piece size must not matter.
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
      // A trailing non-zero byte stores any run still counted.
      Bytes logical = c.logical;
      Bytes stored = c.stored;
      logical.push_back(0x55);
      stored.push_back(0x55);
      EXPECT_EQ(stored, StoreUnkeyed(logical, piece))
          << ::testing::PrintToString(c.logical) << " piece " << piece;
    }
  }
}

TEST_F(PackingTest, LongRunsAndEscapesMatchTheReferenceCoder) {
  Bytes logical;
  for (int run : {1, 2, 254, 255, 256, 509, 510, 511, 1000}) {
    logical.insert(logical.end(), static_cast<std::size_t>(run), 0);
    logical.push_back(0xFE);
    logical.push_back(static_cast<uint8_t>(run));
  }
  logical.push_back(0x55);
  EXPECT_EQ(Key(Pack(logical)), StoreUnkeyed(logical, 7));
}

TEST_F(PackingTest, TheCodingModeWordHasChecksumTwo) {
  TableContext ctx;
  rt.tableStamp = {0x0102, 0x03040506};
  ASSERT_EQ(0, CreateTable(rt, kPath, ctx));
  ASSERT_EQ(0, FinishTable(rt, ctx));
  Bytes want = HeaderUnit(kText02, 0x0102, 0x03040506);
  Append(want, Bytes{0x01, 0x00, 0x02, 0x00});
  Append(want, Pack(EndMarker()));
  EXPECT_EQ(want, ReadDosFile(kPath));
}

// The reader accepts every escape form, including those the writer never
// makes (FE 01 for a single zero).
TEST_F(PackingTest, ReaderAcceptsEveryZeroCount) {
  for (int n = 1; n <= 255; ++n) {
    Bytes logical = {0x41};
    logical.insert(logical.end(), static_cast<std::size_t>(n), 0);
    logical.push_back(0x42);
    Bytes file = HeaderUnit(kText02);
    Append(file, CodingUnit(1));
    Append(file, Key(Bytes{0x41, 0xFE, static_cast<uint8_t>(n), 0x42}));
    WriteDosFile(kPath, file);
    TableContext ctx;
    ASSERT_EQ(0, OpenTable(rt, kPath, ctx));
    Bytes got(logical.size());
    EXPECT_TRUE(ReadTableBytes(rt, ctx, got.data(), static_cast<uint32_t>(got.size())));
    EXPECT_EQ(logical, got) << n;
    // Nothing is left: the next byte is the end of the file.
    uint8_t more = 0;
    EXPECT_FALSE(ReadTableBytes(rt, ctx, &more, 1));
    CloseTable(rt, ctx);
  }
  EXPECT_TRUE(shown.empty());
}

// A logical stream of every texture the coders meet: plain runs of every
// length around the eight-byte steps, zero runs short and long, escape bytes
// alone and in runs, in a fixed pseudo-random order.
Bytes VariedStream(std::size_t size) {
  Bytes out;
  uint32_t s = 12345;
  const auto next = [&s](uint32_t bound) {
    s = s * 1103515245u + 12345u;
    return (s >> 8) % bound;
  };
  while (out.size() < size) {
    switch (next(4)) {
      case 0:
        for (uint32_t n = next(41); n > 0; --n) out.push_back(static_cast<uint8_t>(1 + next(253)));
        break;
      case 1:
        out.insert(out.end(), next(3) == 0 ? 1 + next(700) : 1 + next(9), 0);
        break;
      case 2:
        out.insert(out.end(), 1 + next(5), kEscape);
        break;
      default:
        for (uint32_t n = next(30); n > 0; --n) out.push_back(static_cast<uint8_t>(next(256)));
    }
  }
  out.push_back(0x55);  // stores any run still counted
  return out;
}

TEST_F(PackingTest, VariedStreamsInAnyPiecesStoreAndReadAsTheReferenceCoder) {
  const Bytes logical = VariedStream(20000);
  const Bytes stored = Pack(logical);
  Bytes file = HeaderUnit(kText02);
  Append(file, CodingUnit(1));
  Append(file, stored);
  for (std::size_t piece : {1, 3, 7, 8, 9, 16, 180, 4096, 20001}) {
    EXPECT_EQ(Key(stored), StoreUnkeyed(logical, piece)) << "piece " << piece;
    WriteDosFile(kPath, file);
    TableContext ctx;
    ASSERT_EQ(0, OpenTable(rt, kPath, ctx));
    Bytes got(logical.size());
    for (std::size_t i = 0; i < got.size(); i += piece) {
      const auto n = static_cast<uint32_t>(std::min(piece, got.size() - i));
      ASSERT_TRUE(ReadTableBytes(rt, ctx, got.data() + i, n)) << "piece " << piece << " at " << i;
    }
    EXPECT_EQ(logical, got) << "piece " << piece;
    CloseTable(rt, ctx);
  }
  EXPECT_TRUE(shown.empty());
}

// The sum must be the same however the unit is handed over, also past the
// 65,536th byte, where the position wraps.
TEST(UnitChecksumTest, AnySplitGivesTheSumOfTheDefinition) {
  const Bytes unit = VariedStream(70000);
  for (std::size_t piece : {1, 2, 15, 16, 17, 31, 33, 100, 4096, 70001}) {
    UnitChecksum sum;
    for (std::size_t i = 0; i < unit.size(); i += piece)
      sum.Add(unit.data() + i, static_cast<uint32_t>(std::min(piece, unit.size() - i)));
    EXPECT_EQ(UnitSum(unit), sum.sum) << "piece " << piece;
    EXPECT_EQ(static_cast<uint16_t>(unit.size()), sum.position) << "piece " << piece;
  }
}

}  // namespace
}  // namespace ravex::tables::testing
