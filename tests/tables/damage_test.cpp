// Damaged tables: each kind gives the result the reader promises, shows no
// message of its own, and leaves nothing allocated.
#include <gtest/gtest.h>

#include <functional>

#include "table_fixture.h"

namespace ravex::tables::testing {
namespace {

// Every test in this file writes and reads its table at this one path.
constexpr const char* kPath = "C:\\T.TBL";
// ReadTable's way of reporting an OpenTable result.
constexpr int16_t kOpenUnusable = 101;
// Expected when the file is too short to hold a header unit; kOpenUnusable is expected when a
// header is there but refused.
constexpr int16_t kOpenShort = 102;

// Every record that any case reads back must equal this one.
TestRecord Good() {
  return SampleRecord("C:\\GOOD.EXE", 2, 30, 7);
}

// A plain version-02 table: header, coding 0, then the given stream bytes.
Bytes Plain02(const Bytes& stream) {
  Bytes f = HeaderUnit(kText02);
  // Coding word 0 is followed by the stream bytes exactly as given.
  Append(f, CodingUnit(0));
  Append(f, stream);
  return f;
}

// Same layout with coding word 1 and the stream run through the reference packer, so each stream
// case is met in both stored forms.
Bytes Packed02(const Bytes& stream) {
  Bytes f = HeaderUnit(kText02);
  Append(f, CodingUnit(1));
  Append(f, Pack(stream));
  return f;
}

// A good record, then a record made by edit from a good one, with a correct
// checksum unless the edit breaks it.
Bytes GoodThen(const std::function<void(Bytes&)>& edit, bool fixChecksum = true) {
  // The first record is left whole, which is why each case built with this helper expects one good
  // record.
  Bytes s = RecordUnit(Good());
  Bytes body = RecordBody(Good());
  edit(body);
  // With the last argument true, the checksum is taken over the edited body, so the reader must
  // refuse the record for the edited field alone.
  if (fixChecksum) {
    Append(s, WithChecksum(body));
  } else {
    Append(s, body);
  }
  // The end marker after the broken record means a result of -1 comes from the damage, not from a
  // missing end.
  Append(s, EndMarker());
  return s;
}

// Offsets in the body of Good(): name length 2, name 12, then the fixed fields.
constexpr std::size_t kBlockCountAt = 2 + 12 + 16;
// The block count is two bytes, so the first block length begins just after it, at 30 + 2 = 32;
// the cases touch its bytes +0, +1 and +3, so it is a four-byte little-endian field.
constexpr std::size_t kFirstBlockLengthAt = kBlockCountAt + 2;

// One damaged file, the value ReadTable must return for it, and how many records must still come
// back.
struct Case {
  const char* what;
  Bytes file;
  int16_t result;
  int goodRecords;
};

// Damage inside the record stream, in both codings.
void AddStreamCase(std::vector<Case>& c, const char* what, const Bytes& stream, int goodRecords) {
  // Once the header is accepted, stream damage gives -1 here; only the count of records read
  // before the damage varies.
  c.push_back({what, Plain02(stream), -1, goodRecords});
  c.push_back({what, Packed02(stream), -1, goodRecords});
}

std::vector<Case> DamageCases() {
  // Two good records: the file that the truncation and bit-flip cases cut from.
  const Bytes full = TableFile02({Good(), Good()}, 1);
  Bytes header = HeaderUnit(kText02);
  std::vector<Case> c;
  c.push_back({"empty file", {}, kOpenShort, 0});
  // The two open results part at 42 bytes: 41 bytes count as short, while 42 bytes are read but
  // still lack the header checksum at offsets 42 and 43.
  c.push_back({"41 bytes", Bytes(full.begin(), full.begin() + 41), kOpenShort, 0});
  c.push_back(
      {"42 bytes, checksum missing", Bytes(full.begin(), full.begin() + 42), kOpenUnusable, 0});
  Bytes badSum = full;
  // Offset 42 is the first byte of the header unit's checksum.
  badSum[42] ^= 1;
  c.push_back({"header checksum wrong", badSum, kOpenUnusable, 0});
  Bytes stamped = full;
  stamped[0] ^= 1;
  c.push_back({"stamp changed", stamped, kOpenUnusable, 0});
  // The explicit length 36 keeps the trailing zero; a view built from the bare literal would stop
  // before it.
  Bytes v03 = HeaderUnit(std::string_view("Ravex extension. Table version 03\r\n\0", 36));
  c.push_back({"version 03", v03, kOpenUnusable, 0});
  // Same length as an accepted text, with X where its zero belongs.
  Bytes noZero = HeaderUnit(std::string_view("Ravex extension. Table version 02\r\nX", 36));
  c.push_back({"text without its zero", noZero, kOpenUnusable, 0});
  // A version-02 header alone: the coding unit that must follow it is absent.
  c.push_back({"version 02 without coding word", header, kOpenUnusable, 0});
  Bytes coding2 = header;
  Append(coding2, CodingUnit(2));
  Append(coding2, EndMarker());
  c.push_back({"coding mode 2", coding2, kOpenUnusable, 0});
  Bytes codingSum = header;
  // Mode 1 with checksum 3, where a correct mode-1 unit carries 01 00 02 00.
  Append(codingSum, Bytes{0x01, 0x00, 0x03, 0x00});
  c.push_back({"coding checksum wrong", codingSum, kOpenUnusable, 0});

  // An empty stream is a whole table: result 1 and no records.
  c.push_back({"header and end marker only", Packed02(EndMarker()), 1, 0});
  Bytes garbage = full;
  // Nothing after the end marker is read: the result stays 1 with both records.
  Append(garbage, Bytes(5000, 0xFE));
  c.push_back({"garbage after the end marker", garbage, 1, 2});
  // full ends with its two-byte end marker; without all of it, both records still arrive but the
  // result is -1.
  c.push_back({"no end marker", Bytes(full.begin(), full.end() - 2), -1, 2});
  c.push_back({"half an end marker", Bytes(full.begin(), full.end() - 1), -1, 2});
  // Cutting 20 bytes removes the 2-byte marker and 18 bytes of the second record, so only the
  // first record survives.
  c.push_back({"truncated in a record", Bytes(full.begin(), full.end() - 20), -1, 1});
  Bytes oneByte = RecordUnit(Good());
  // A name length takes two bytes, so one lone byte cannot start a record.
  oneByte.push_back(0x07);
  AddStreamCase(c, "one byte of a name length", oneByte, 1);
  {  // an escape as the very last stored byte, keyed as it would be there
    Bytes twoRecords = Pack([] {
      Bytes s = RecordUnit(Good());
      Append(s, RecordUnit(Good()));
      return s;
    }());
    // Keying zeros yields the key bytes themselves, so the last one is the key at the position the
    // appended byte will take; XOR with it stores an escape there with nothing after it.
    Bytes esc = Key(Bytes(twoRecords.size() + 1, 0));
    const uint8_t keyHere = esc.back();
    twoRecords.push_back(static_cast<uint8_t>(0xFE ^ keyHere));
    Bytes f = HeaderUnit(kText02);
    Append(f, CodingUnit(1));
    Append(f, twoRecords);
    c.push_back({"escape as the last stored byte", f, -1, 2});
  }

  // Body byte 5 lies in the name; the body is appended without WithChecksum after the flip.
  AddStreamCase(c, "record checksum wrong", GoodThen([](Bytes& b) { b[5] ^= 0x10; }, false), 1);
  AddStreamCase(c, "name length 0", GoodThen([](Bytes& b) { b[0] = 0, b[1] = 0; }), 1);
  // Name lengths are little-endian and count the zero: Good()'s 11-character name is stored as 12,
  // so 101 would be a 100-character name, which the writer refuses too.
  AddStreamCase(c, "name length 101", GoodThen([](Bytes& b) { b[0] = 101, b[1] = 0; }), 1);
  AddStreamCase(c, "name length 32767", GoodThen([](Bytes& b) { b[0] = 0xFF, b[1] = 0x7F; }), 1);
  // 0x8000 is negative when the two bytes are read as signed.
  AddStreamCase(c, "name length negative", GoodThen([](Bytes& b) { b[0] = 0x00, b[1] = 0x80; }), 1);
  // Byte 13 is the last of the 12 name bytes, where the zero must be.
  AddStreamCase(c, "name without its zero", GoodThen([](Bytes& b) { b[13] = 'X'; }), 1);
  // A zero at byte 4 ends the name before its stated length.
  AddStreamCase(c, "zero inside the name", GoodThen([](Bytes& b) { b[4] = 0; }), 1);
  // Eleven blocks are refused by the reader here and by the writer in header_test.
  AddStreamCase(c, "11 blocks", GoodThen([](Bytes& b) { b[kBlockCountAt] = 11; }), 1);
  AddStreamCase(c, "block count negative", GoodThen([](Bytes& b) { b[kBlockCountAt + 1] = 0xFF; }),
                1);
  // 0x8000 in the low two bytes of the length gives 32768, a size the writer refuses too.
  AddStreamCase(c, "block of 32768 bytes", GoodThen([](Bytes& b) {
                  b[kFirstBlockLengthAt] = 0x00;
                  b[kFirstBlockLengthAt + 1] = 0x80;
                }),
                1);
  AddStreamCase(c, "block length negative",
                GoodThen([](Bytes& b) { b[kFirstBlockLengthAt + 3] = 0xFF; }), 1);
  // 0x7FFF, that is 32767 bytes, runs past the end of this short file.
  AddStreamCase(c, "block length beyond the file", GoodThen([](Bytes& b) {
                  b[kFirstBlockLengthAt] = 0xFF;
                  b[kFirstBlockLengthAt + 1] = 0x7F;
                }),
                1);
  Bytes v01cut = TableFile01({Good()});
  v01cut.resize(v01cut.size() - 2);
  // Version 01 also needs its end marker: the result is -1, with the one record kept.
  c.push_back({"version 01 without end marker", v01cut, -1, 1});
  return c;
}

TEST_F(TablesTest, DamagedTablesGiveTheirResult) {
  // Heap use before any case; each case must leave it unchanged, so nothing a failed read
  // allocated may stay behind.
  const uint64_t before = rt.heap().InUse();
  for (const auto& c : DamageCases()) {
    WriteDosFile(kPath, c.file);
    std::vector<TestRecord> got;
    EXPECT_EQ(c.result, ReadTable(kPath, got)) << c.what;
    EXPECT_EQ(static_cast<std::size_t>(c.goodRecords), got.size()) << c.what;
    for (const auto& r : got) EXPECT_EQ(Good(), r) << c.what;
    EXPECT_TRUE(shown.empty()) << c.what;
    EXPECT_EQ(before, rt.heap().InUse()) << c.what;
    // Cleared for each case so that one case's messages cannot fail the next.
    shown.clear();
  }
}

TEST_F(TablesTest, ADamagedRecordShowsItsNameIfItWasRead) {
  // A name warning needs the name: block count 11 comes after the name and warns with it, while a
  // refused name length warns with nothing.
  for (const auto coding : {Plain02, Packed02}) {
    warned.clear();
    WriteDosFile(kPath, coding(GoodThen([](Bytes& b) { b[kBlockCountAt] = 11; })));
    std::vector<TestRecord> got;
    EXPECT_EQ(-1, ReadTable(kPath, got));
    EXPECT_EQ(std::vector<std::string>{"C:\\GOOD.EXE"}, warned);

    warned.clear();
    WriteDosFile(kPath, coding(GoodThen([](Bytes& b) { b[0] = 0, b[1] = 0; })));
    got.clear();
    EXPECT_EQ(-1, ReadTable(kPath, got));
    EXPECT_TRUE(warned.empty());
  }
}

TEST_F(TablesTest, MissingFileIsNotUsableAndSilent) {
  TableContext ctx;
  // A file that is not there gives 1 with no message and leaves the context closed.
  EXPECT_EQ(1, OpenTable(rt, "C:\\NONE.TBL", ctx));
  EXPECT_FALSE(ctx.IsOpen());
  EXPECT_EQ(-1, ctx.savedAttributes);
  EXPECT_TRUE(shown.empty());
}

TEST_F(TablesTest, ClosedContextRefusesEverything) {
  // A default context is closed; every call on it returns 1, and ReadTableRecord leaves info
  // empty.
  TableContext ctx;
  RestoreInfoPtr info;
  RestoreInfoPtr record = MakeRestoreInfo(rt, Good());
  EXPECT_EQ(1, ReadTableRecord(rt, ctx, info));
  EXPECT_FALSE(info);
  EXPECT_EQ(1, WriteTableRecord(rt, ctx, *record));
  EXPECT_EQ(1, FinishTable(rt, ctx));
  EXPECT_EQ(1, CloseTable(rt, ctx));
}

}  // namespace
}  // namespace ravex::tables::testing
