// Records written by the program come back unchanged, whatever the coding
// and wherever the 4096-byte buffer boundary falls.
#include <gtest/gtest.h>

#include "table_fixture.h"

namespace ravex::tables::testing {
namespace {

constexpr const char* kPath = "C:\\T.TBL";

// Records whose fields are rich in zero runs and escape bytes.
std::vector<TestRecord> AwkwardRecords() {
  std::vector<TestRecord> out;
  TestRecord zeros;
  zeros.name = "C:\\ZEROS.COM";
  for (std::size_t run :
       {std::size_t{254}, std::size_t{255}, std::size_t{256}, std::size_t{0}, std::size_t{511}}) {
    TestBlock b;
    b.data.assign(run, 0);  // runs go on into the zero offset and lead
    b.span = static_cast<int32_t>(run);
    zeros.blocks.push_back(b);
  }
  out.push_back(zeros);

  TestRecord escapes;
  escapes.name = "C:\\\xFE\xFE.EXE";  // escape bytes in the name itself
  escapes.fileLength = 0x00FE00FE;
  escapes.time = 0xFEFE;
  escapes.wholeSum = 0xFE000000;
  TestBlock b;
  b.data = {0xFE, 0x00, 0xFE, 0x00, 0x00, 0xFE, 0xFF, 0x01, 0x00};
  b.fileOffset = -1;
  b.lead = 0x7FFFFFFF;
  b.span = 10;
  escapes.blocks.push_back(b);
  out.push_back(escapes);

  TestRecord empty;  // the shortest record: a one-character name, nothing else
  empty.name = "X";
  out.push_back(empty);

  TestRecord longest = SampleRecord(std::string(99, 'N'), 10, 0, 3);
  longest.blocks[9].data.assign(32767, 0xFE);
  longest.blocks[8].data.assign(32767, 0);
  out.push_back(longest);
  return out;
}

TEST_F(TablesTest, WrittenRecordsReadBackUnchanged) {
  const auto records = AwkwardRecords();
  ASSERT_TRUE(WriteTable(kPath, records));
  std::vector<TestRecord> got;
  EXPECT_EQ(1, ReadTable(kPath, got));
  EXPECT_EQ(records, got);
  EXPECT_TRUE(shown.empty());
}

// The writer's file is exactly the format's: header, coding word, and the
// packed record stream with the end marker.
TEST_F(TablesTest, WrittenFileIsTheFormatByteForByte) {
  const auto records = AwkwardRecords();
  rt.tableStamp = {0x1234, 0x89ABCDEF};
  ASSERT_TRUE(WriteTable(kPath, records));
  EXPECT_EQ(TableFile02(records, 1), ReadDosFile(kPath));
}

TEST_F(TablesTest, PlainAndVersion01TablesReadTheSame) {
  const auto records = AwkwardRecords();
  struct Case {
    const char* what;
    Bytes file;
  };
  const std::vector<Case> cases = {
      {"version 02, plain", TableFile02(records, 0)},
      {"version 02, packed", TableFile02(records, 1)},
      {"version 01", TableFile01(records)},
  };
  for (const auto& c : cases) {
    WriteDosFile(kPath, c.file);
    std::vector<TestRecord> got;
    EXPECT_EQ(1, ReadTable(kPath, got)) << c.what;
    EXPECT_EQ(records, got) << c.what;
  }
}

// A first record whose size moves one stored byte at a time puts the
// boundary of the 4096-byte buffer at every place of the records after it,
// in both codings.
TEST_F(TablesTest, RecordsStraddleTheBufferAtEveryOffset) {
  const auto tail = AwkwardRecords();
  for (int shift = 0; shift < 160; ++shift) {
    // Bytes that are neither zero nor the escape store as themselves.
    std::vector<TestRecord> records = {SampleRecord("C:\\A.COM", 1, 0, 1)};
    records[0].blocks[0].data.assign(static_cast<std::size_t>(3960 + shift), 0x41);
    records.insert(records.end(), tail.begin(), tail.begin() + 3);
    records.push_back(SampleRecord("C:\\Z.COM", 2, 20, 2));
    ASSERT_TRUE(WriteTable(kPath, records)) << shift;
    std::vector<TestRecord> got;
    EXPECT_EQ(1, ReadTable(kPath, got)) << shift;
    EXPECT_EQ(records, got) << "packed, shift " << shift;

    WriteDosFile(kPath, TableFile02(records, 0));
    got.clear();
    EXPECT_EQ(1, ReadTable(kPath, got)) << shift;
    EXPECT_EQ(records, got) << "plain, shift " << shift;
  }
}

TEST_F(TablesTest, ManyRecordsOverManyBuffers) {
  std::vector<TestRecord> records;
  for (uint32_t i = 0; i < 300; ++i) {
    records.push_back(SampleRecord("C:\\DIR\\FILE" + std::to_string(1000 + i) + ".EXE",
                                   static_cast<int>(i % 11), static_cast<int>(i % 41), i));
  }
  ASSERT_TRUE(WriteTable(kPath, records));
  std::vector<TestRecord> got;
  EXPECT_EQ(1, ReadTable(kPath, got));
  EXPECT_EQ(records, got);
}

TEST_F(TablesTest, NothingIsLeftAllocated) {
  const uint64_t before = rt.heap().InUse();
  ASSERT_TRUE(WriteTable(kPath, AwkwardRecords()));
  std::vector<TestRecord> got;
  ReadTable(kPath, got);
  EXPECT_EQ(before, rt.heap().InUse());
}

TEST_F(TablesTest, BytesLeftCountsWhatIsNotYetLoaded) {
  std::vector<TestRecord> records;
  for (uint32_t i = 0; i < 40; ++i) records.push_back(SampleRecord("C:\\F.COM", 2, 200, i));
  ASSERT_TRUE(WriteTable(kPath, records));
  const auto size = static_cast<int32_t>(ReadDosFile(kPath).size());
  ASSERT_GT(size, 2 * 4096);
  TableContext ctx;
  ASSERT_EQ(0, OpenTable(rt, kPath, ctx));
  EXPECT_EQ(size - 4096, TableBytesLeft(ctx));
  RestoreInfoPtr info;
  while (ReadTableRecord(rt, ctx, info) == 0) {
  }
  EXPECT_EQ(0, TableBytesLeft(ctx));
  CloseTable(rt, ctx);
}

}  // namespace
}  // namespace ravex::tables::testing
