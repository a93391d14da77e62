// Table file names, the search for the newest table at start-up, and the
// replacement of the old table by the new one.
#include <gtest/gtest.h>

#include "platform/testing/fault_dos.h"
#include "table_fixture.h"
#include "tables/table_names.h"
#include "ui/screen.h"
#include "ui/ui.h"

namespace ravex::tables::testing {
namespace {

using platform::testing::DosOp;
using platform::testing::TestMachineOptions;

// Extension of the default names; the expected names are built from it.
const std::string kB0 = ".\xB0\xB0\xB0";

TEST_F(TablesTest, NamesFollowThePattern) {
  DrivePaths p;
  // Default names are RAVEXE- or RAVEXT- plus the drive, with a .BF extension for the new table;
  // the side file is ~RV2CUR plus the drive and keeps that form whatever pattern is set.
  ASSERT_TRUE(BuildDrivePaths(rt, kGeneralTables, "", 'C', p));
  EXPECT_EQ("C:\\RAVEXE-C" + kB0, p.table);
  EXPECT_EQ("C:\\RAVEXE-C.BF", p.newTable);
  EXPECT_EQ("C:\\RAVEXT-C" + kB0, p.transfer);
  EXPECT_EQ("C:\\~RV2CURC" + kB0, p.sideFile);

  // A custom name keeps characters 1 to 5 and 7, puts E (table) or T (transfer) in place 6 and the
  // drive in place 8: ABCDEFGH on drive D becomes ABCDEEGD and ABCDETGD.
  SetTableNames(rt, "ABCDEFGH.XYZ");
  ASSERT_TRUE(BuildDrivePaths(rt, kPersonalTables, "C:\\VD\\", 'D', p));
  EXPECT_EQ("C:\\VD\\ABCDEEGD.XYZ", p.table);
  EXPECT_EQ("C:\\VD\\ABCDETGD.XYZ", p.transfer);
  EXPECT_EQ("C:\\VD\\ABCDEEGD.BF", p.newTable);
  EXPECT_EQ("C:\\VD\\~RV2CURD" + kB0, p.sideFile);

  // Names that are not eight characters, a dot and three characters are ignored, and the last
  // accepted pattern stays.
  for (const char* ignored : {"ABCDEFG.XYZ", "ABCDEFGHI.XYZ", ""}) {
    SetTableNames(rt, ignored);
    EXPECT_EQ("ABCDEEGC.XYZ", TableFileName(rt, 'C')) << ignored;
  }
  // Longest directory that still leaves room for the 12-character names.
  EXPECT_TRUE(BuildDrivePaths(rt, kPersonalTables, "C:\\" + std::string(83, 'D') + "\\", 'C', p));
  EXPECT_FALSE(BuildDrivePaths(rt, kPersonalTables, "C:\\" + std::string(84, 'D') + "\\", 'C', p));
}

class LocateTest : public TablesTest {
 protected:
  // Two drives, so the search can compare tables on C and D.
  LocateTest()
      : TablesTest(TestMachineOptions{.drives = {{'C', "", false}, {'D', "", false}}}), ui(rt) {
    ui::QueryScreen(ui, 1);
    // The interface installed its message box; the tests record instead, and
    // look at what the screen shows while a message is up.
    rt.showMessage = [this](int16_t id) {
      shown.push_back(id);
      screenRows.push_back(tm.Row(11));
      return int16_t{1};
    };
  }

  // A file with a table header of the given version text, dated as given.
  void MakeTable(const std::string& path, std::string_view text, uint16_t date, uint16_t time,
                 uint8_t attr = platform::kAttrArchive) {
    // A header, coding unit 1 and a packed end marker: a whole, empty table of the given version.
    Bytes b = HeaderUnit(text);
    Append(b, CodingUnit(1));
    Append(b, Pack(EndMarker()));
    WriteDosFile(path, b);
    Date(path, date, time);
    ASSERT_EQ(0, support::SetAttributes(rt, path, attr));
  }
  void Date(const std::string& path, uint16_t date, uint16_t time) {
    int16_t h = -1;
    ASSERT_EQ(0, support::OpenForUpdate(rt, path, h));
    // The stamp is passed time first, then date.
    ASSERT_EQ(0, support::SetFileStamp(rt, h, {time, date}));
    support::CloseFile(rt, h);
  }
  void Locate(int16_t type = kGeneralTables, std::string_view drives = "C") {
    // The fourth argument is the flag whose false value, in the first test below, skips the
    // search; the directory is where personal tables are sought.
    LocateTables(ui, type, "C:\\VD\\", true, false, "", drives);
  }

  ui::Ui ui;
  std::vector<std::string> screenRows;
};

// Packed dates in the DOS form: years since 1980 from bit 9, the month from bit 5, then the day;
// 15 gives 1995 and 16 gives 1996.
constexpr uint16_t kDate1995 = (15 << 9) | (6 << 5) | 1;
constexpr uint16_t kDate1996 = (16 << 9) | (6 << 5) | 1;
// The hour lies from bit 11 of a packed time, so this is 12:00:00, and kNoon + 1 is two seconds
// later.
constexpr uint16_t kNoon = 12 << 11;

TEST_F(LocateTest, OnlyRestorationModeSearchesAndACustomNameWins) {
  MakeTable("C:\\ABCDEFGC.XYZ", kText02, kDate1995, kNoon);
  const int findsBefore = tm.faults().Calls(DosOp::kFindFirst);
  // With the fourth argument false, the names stay at the default even though a custom-named table
  // exists.
  LocateTables(ui, kGeneralTables, "", false, false, "", "C");
  EXPECT_EQ("RAVEXE-C" + kB0, TableFileName(rt, 'C'));
  // A custom name given directly sets the pattern: QWERTYUI becomes QWERTEUC.
  LocateTables(ui, kGeneralTables, "", true, true, "QWERTYUI.OPA", "C");
  EXPECT_EQ("QWERTEUC.OPA", TableFileName(rt, 'C'));
  // Neither call searched the disk.
  EXPECT_EQ(findsBefore, tm.faults().Calls(DosOp::kFindFirst));
}

TEST_F(LocateTest, NoTableLeavesTheDefault) {
  WriteDosFile("C:\\OTHER.DAT", Bytes(100, 'x'));
  SetTableNames(rt, "ABCDEFGH.XYZ");  // the search starts from the default, not from this
  Locate();
  EXPECT_EQ("RAVEXE-C" + kB0, TableFileName(rt, 'C'));
  // The search leaves no window open.
  EXPECT_TRUE(ui.windows.empty());
}

TEST_F(LocateTest, TheNewestTableOverAllDrivesSetsThePattern) {
  MakeTable("C:\\CTABLEXC.OLD", kText02, kDate1995, kNoon);
  MakeTable("D:\\DTABLEXD.NEW", kText02, kDate1996, kNoon);
  Locate(kGeneralTables, "CD");
  // D's newer table sets the pattern for drive C too: DTABLEXD becomes DTABLEXC.
  EXPECT_EQ("DTABLEXC.NEW", TableFileName(rt, 'C'));
  // On equal date and time the one found first stays.
  Date("C:\\CTABLEXC.OLD", kDate1996, kNoon);
  Locate(kGeneralTables, "CD");
  EXPECT_EQ("CTABLEXC.OLD", TableFileName(rt, 'C'));
  // With the drives in the other order, D is found first and keeps its place.
  Locate(kGeneralTables, "DC");
  EXPECT_EQ("DTABLEXC.NEW", TableFileName(rt, 'C'));
}

TEST_F(LocateTest, NewestByDateThenTime) {
  MakeTable("C:\\OLDTABLE.T01", kText01, kDate1995, kNoon);
  MakeTable("C:\\NEWTABLE.T02", kText02, kDate1996, kNoon);
  // A later time on an older date loses, because the date is compared first; the version-01 file
  // takes part as well.
  MakeTable("C:\\MIDTABLE.T02", kText02, kDate1995, kNoon + 1);
  Locate();
  // NEWTABLE gives NEWTAELC, and its transfer name is NEWTATLC.
  EXPECT_EQ("NEWTAELC.T02", TableFileName(rt, 'C'));
  EXPECT_EQ("NEWTATLC.T02", TransferFileName(rt, 'C'));
  EXPECT_TRUE(shown.empty());
}

TEST_F(LocateTest, HiddenTablesCountSystemFilesAndShortFilesDoNot) {
  MakeTable("C:\\HIDDENTA.BLE", kText02, kDate1995, kNoon, platform::kAttrHidden);
  MakeTable("C:\\SYSTEMTA.BLE", kText02, kDate1996, kNoon, platform::kAttrSystem);
  Bytes shortFile = HeaderUnit(kText02);
  shortFile.resize(39);
  // 39 bytes is shorter than the 44-byte header unit.
  WriteDosFile("C:\\SHORTTAB.LE", shortFile);
  Date("C:\\SHORTTAB.LE", kDate1996, kNoon);
  const int opensBefore = tm.faults().Calls(DosOp::kOpen);
  Locate();
  // The system file is newer but not counted; the hidden one sets the pattern.
  EXPECT_EQ("HIDDEETC.BLE", TableFileName(rt, 'C'));
  EXPECT_EQ(opensBefore + 1, tm.faults().Calls(DosOp::kOpen));  // only the hidden table
}

TEST_F(LocateTest, UnknownVersionsAreReportedAndPassedOver) {
  MakeTable("C:\\OLDTABLE.T01", kText01, kDate1995, kNoon);
  MakeTable("C:\\NEWTABLE.T03", std::string_view("Ravex extension. Table version 03\r\n\0", 36),
            kDate1996, kNoon);
  MakeTable("C:\\NEWTABLE.T04", std::string_view("Ravex extension. Table version 1A\r\n\0", 36),
            kDate1996, kNoon);
  Locate();
  // Each of the two unknown versions shows one message, and the version-01 table is then the
  // newest that counts.
  EXPECT_EQ((std::vector<int16_t>{kMsgUnknownTableFormat, kMsgUnknownTableFormat}), shown);
  // tablePrefix holds the first seven characters of the table name: OLDTA, then E, then L.
  EXPECT_EQ("OLDTAEL", rt.tableNames.tablePrefix);
  // The search window is up while the message is shown, and gone after.
  ASSERT_FALSE(screenRows.empty());
  EXPECT_NE(std::string::npos, screenRows[0].find("\x80\xAD\xA0\xAB\xA8\xA7\xA8p"));
  EXPECT_TRUE(ui.windows.empty());
}

TEST_F(LocateTest, ALeftOverNewTableKeepsTheDefaultEvenOverAnOlderCustomTable) {
  MakeTable("C:\\ABCDEFGC.XYZ", kText02, kDate1995, kNoon);
  // The left-over new table of the default name is the newest file, and the names set just before
  // stay as they are.
  MakeTable("C:\\RAVEXE-C.BF", kText02, kDate1996, kNoon);
  SetTableNames(rt, "ZZZZZZZZ.ZZZ");
  Locate();
  EXPECT_EQ("ZZZZZEZC.ZZZ", TableFileName(rt, 'C'));  // 11 characters: nothing changes
}

TEST_F(LocateTest, PersonalTablesAreSoughtInTheTableDirectory) {
  std::filesystem::create_directory(tm.HostDir('C') / "VD");
  MakeTable("C:\\ROOTTABL.E02", kText02, kDate1996, kNoon);
  MakeTable("C:\\VD\\PERSONAL.E02", kText02, kDate1995, kNoon);
  Locate(kPersonalTables);
  EXPECT_EQ("PERSOEAC.E02", TableFileName(rt, 'C'));
}

TEST_F(LocateTest, AReadErrorIsShownAndTheFileSkipped) {
  MakeTable("C:\\ABCDEFGC.XYZ", kText02, kDate1995, kNoon);
  // The header read fails: kMsgRead is shown, the file is skipped, and the default prefix stays.
  tm.faults().Fail(DosOp::kRead, platform::kErrReadFault);
  Locate();
  EXPECT_EQ(std::vector<int16_t>{support::kMsgRead}, shown);
  EXPECT_EQ("RAVEXE-", rt.tableNames.tablePrefix);
}

class ReplaceTest : public TablesTest {
 protected:
  void MakeOld(uint8_t attr) {
    ASSERT_TRUE(WriteTable(kOld, {SampleRecord("C:\\OLD.COM", 1, 5, 1)}));
    ASSERT_EQ(0, support::SetAttributes(rt, kOld, attr));
  }
  static constexpr const char* kOld = "C:\\OLD.TBL";
  // The new table's name differs from the old one only in its .BF extension.
  static constexpr const char* kNew = "C:\\OLD.BF";
};

TEST_F(ReplaceTest, TheNewTableTakesTheOldNameAndAttributes) {
  const uint8_t attr = platform::kAttrHidden | platform::kAttrReadOnly | platform::kAttrArchive;
  MakeOld(attr);
  TableContext oldCtx, newCtx;
  // The sequence a replacement goes through: the old table is opened; the new one is created,
  // written and finished; the old one is closed and deleted; then ReplaceTable renames the new
  // file to the old name.
  ASSERT_EQ(0, OpenTable(rt, kOld, oldCtx));
  ASSERT_EQ(0, CreateTable(rt, kNew, newCtx));
  RestoreInfoPtr info = MakeRestoreInfo(rt, SampleRecord("C:\\NEW.COM", 2, 9, 2));
  ASSERT_EQ(0, WriteTableRecord(rt, newCtx, *info));
  ASSERT_EQ(0, FinishTable(rt, newCtx));
  ASSERT_EQ(0, CloseTable(rt, oldCtx));
  ASSERT_EQ(0, DeleteTableFile(rt, kOld));
  EXPECT_EQ(0, ReplaceTable(rt, newCtx, oldCtx));

  // The old attributes, read-only included, pass to the renamed table, and nothing is left at the
  // .BF name.
  EXPECT_EQ(attr, support::GetAttributes(rt, kOld));
  EXPECT_EQ(-1, support::GetAttributes(rt, kNew));
  std::vector<TestRecord> got;
  EXPECT_EQ(1, ReadTable(kOld, got));
  EXPECT_EQ(std::vector<TestRecord>{SampleRecord("C:\\NEW.COM", 2, 9, 2)}, got);
  EXPECT_TRUE(shown.empty());
}

TEST_F(ReplaceTest, OnlyATableThisProgramCreatedReplaces) {
  MakeOld(platform::kAttrArchive);
  TableContext opened, other;
  ASSERT_EQ(0, OpenTable(rt, kOld, opened));
  // A context from OpenTable, even a closed one, is refused as the new table: the result is -1
  // with kMsgRenameFailed, and no rename call is made.
  CloseTable(rt, opened);
  other.path = "C:\\OTHER.TBL";
  EXPECT_EQ(-1, ReplaceTable(rt, opened, other));
  EXPECT_EQ(std::vector<int16_t>{kMsgRenameFailed}, shown);
  EXPECT_EQ(0, tm.faults().Calls(DosOp::kRename));
}

TEST_F(ReplaceTest, AFailedRenameLeavesTheNewTable) {
  MakeOld(platform::kAttrArchive);
  TableContext oldCtx, newCtx;
  ASSERT_EQ(0, OpenTable(rt, kOld, oldCtx));
  CloseTable(rt, oldCtx);
  ASSERT_EQ(0, CreateTable(rt, kNew, newCtx));
  ASSERT_EQ(0, FinishTable(rt, newCtx));
  // The rename itself fails: the result is -1 with the message, and the new table stays under its
  // .BF name with archive set.
  tm.faults().Fail(DosOp::kRename, platform::kErrAccessDenied);
  EXPECT_EQ(-1, ReplaceTable(rt, newCtx, oldCtx));
  EXPECT_EQ(std::vector<int16_t>{kMsgRenameFailed}, shown);
  EXPECT_EQ(platform::kAttrArchive, support::GetAttributes(rt, kNew));
}

TEST_F(ReplaceTest, DeleteTableFile) {
  MakeOld(platform::kAttrReadOnly | platform::kAttrArchive);
  // A read-only table is still deleted.
  EXPECT_EQ(0, DeleteTableFile(rt, kOld));
  EXPECT_EQ(-1, support::GetAttributes(rt, kOld));
  EXPECT_TRUE(shown.empty());
  // Deleting a file that is already gone fails with 1 and shows kMsgDelete.
  EXPECT_EQ(1, DeleteTableFile(rt, kOld));
  EXPECT_EQ(std::vector<int16_t>{support::kMsgDelete}, shown);
}

}  // namespace
}  // namespace ravex::tables::testing
