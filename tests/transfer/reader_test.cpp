// The TransferFile reader: opening, commands and item lists, damage, buffer
// boundaries, the content-check filter and names of other drives.
#include <string>
#include <vector>

#include "transfer_fixture.h"

namespace ravex::transfer::testing {
namespace {

TEST_F(TransferTest, OpenResults) {
  // Each open result leaves the reader closed except kOpened.
  EXPECT_EQ(TransferOpenResult::kCannotOpen, OpenTransferFile(tr, kTransferPath));  // missing

  WriteDosFile(kTransferPath, TransferBytes(11, 0));
  EXPECT_EQ(TransferOpenResult::kNoHeader, OpenTransferFile(tr, kTransferPath));
  EXPECT_FALSE(tr.IsOpen());

  WriteDosFile(kTransferPath, TransferWriter(7, 8).Bytes());
  ASSERT_EQ(TransferOpenResult::kOpened, OpenTransferFile(tr, kTransferPath));
  EXPECT_EQ(7, tr.base.state);
  EXPECT_EQ(8, tr.current.state);
  EXPECT_EQ(TransferFilePath(tr), kTransferPath);
  EXPECT_EQ('C', TransferFileDrive(tr));
  // A second open of a file already open is refused with kAlreadyOpen.
  EXPECT_EQ(TransferOpenResult::kAlreadyOpen, OpenTransferFile(tr, kTransferPath));
  // A file that is only a header has no records to report.
  EXPECT_EQ(0, TransferHasRecords(tr));
  EXPECT_EQ(kEndOfFile, RCMD(tr));
  EXPECT_EQ(0, CloseTransferFile(tr, kLeaveUnchanged));
  // After the first close nothing is open, so a second close gives 1 and reads give kNotOpen.
  EXPECT_EQ(1, CloseTransferFile(tr, kLeaveUnchanged)) << "nothing open any more";
  EXPECT_EQ(kNotOpen, RCMD(tr));
  TransferItemPtr item;
  EXPECT_EQ(kNotOpen, RITEM(tr, item));
}

TEST_F(TransferTest, NoMemoryForThePathCopy) {
  WriteDosFile(kTransferPath, TransferWriter(7, 8).Bytes());
  // With the limit at current use, any new allocation fails; open needs a copy of the path, so it
  // fails and stays closed.
  rt.heap().SetLimit(rt.heap().InUse());
  EXPECT_EQ(TransferOpenResult::kNoMemoryForPath, OpenTransferFile(tr, kTransferPath));
  EXPECT_FALSE(tr.IsOpen());
}

TEST_F(TransferTest, ReadsBlocksInFileOrder) {
  Open(TransferWriter(0, 3)
           .Batch()
           .Item('A', "C:\\OLD.COM", 1)
           .End()
           .Zero()
           .Batch()
           .Item('A', "C:\\A.EXE", 70000, 0x1234, 0x5678)
           .Item('A', "C:\\DOS\\B.SYS", 5)
           .End()
           .Request()
           .Item('U', "C:\\A.EXE", 9)
           .End()
           .Bytes());
  EXPECT_EQ(1, TransferHasRecords(tr));
  EXPECT_EQ(kCmdBatch, RCMD(tr));
  // TransferHasRecords gives 1 before any command is read and -1 once reading has begun.
  EXPECT_EQ(-1, TransferHasRecords(tr)) << "bytes already read";
  // ReadList gives "kind name size" for each item and ends with "=" and the list's result; -1
  // means the end record was reached.
  EXPECT_EQ((std::vector<std::string>{"A C:\\OLD.COM 1", "=-1"}), ReadList());
  EXPECT_EQ(kCmdZeroTable, RCMD(tr));
  EXPECT_EQ(kCmdBatch, RCMD(tr));
  TransferItemPtr item;
  ASSERT_EQ(0, RITEM(tr, item));
  EXPECT_EQ(0u, item->sideOffset);
  EXPECT_EQ(0x1234, item->time);
  EXPECT_EQ(0x5678, item->date);
  EXPECT_EQ(70000u, item->size);
  // Releasing the item midway does not disturb the list; ReadList picks up at the next item.
  item.Reset();
  EXPECT_EQ((std::vector<std::string>{"A C:\\DOS\\B.SYS 5", "=-1"}), ReadList());
  EXPECT_EQ(kCmdRequest, RCMD(tr));
  // Reading a request command increments requestCount.
  EXPECT_EQ(1, tr.requestCount);
  EXPECT_EQ(SkipItemList(tr), 0);
  EXPECT_EQ(kEndOfFile, RCMD(tr));
  EXPECT_TRUE(shown.empty());
}

TEST_F(TransferTest, DamagedCommandsAreNotConsumed) {
  struct Case {
    const char* what;
    TransferBytes tail;
  } cases[] = {
      {"date field set", {'B', 0, 0, 1, 0, 0, 0, 0, 0, 0}},
      {"lower-case kind", {'b', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"unknown kind", {'Q', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"an item where a command belongs", {'A', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"name in a command", {'Z', 0, 0, 0, 0, 0, 0, 0, 0, 'X', 0}},
      {"nine bytes left", {'B', 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(TransferWriter(1, 2).Raw(c.tail).Bytes());
    // A damaged command is reported without moving past it, so a second RCMD sees the same bytes.
    EXPECT_EQ(kDamaged, RCMD(tr));
    EXPECT_EQ(kDamaged, RCMD(tr)) << "the record stays where it is";
    CloseTransferFile(tr, kLeaveUnchanged);
  }
}

TEST_F(TransferTest, DamagedItemLists) {
  // 3 + 93 + 4 gives exactly 100 characters, the longest name accepted.
  const std::string name100 = "C:\\" + std::string(93, 'N') + ".COM";
  ASSERT_EQ(100u, name100.size());
  struct Case {
    const char* what;
    TransferBytes list;
    std::vector<std::string> expected;
  } cases[] = {
      {"100-character name",
       TransferWriter(0, 0).Item('A', name100, 1).End().Bytes(),
       {"A " + name100 + " 1", "=-1"}},
      {"101-character name",
       TransferWriter(0, 0).Item('A', name100 + "X", 1).End().Bytes(),
       {"=1"}},
      {"end record missing",
       TransferWriter(0, 0).Item('D', "C:\\X.COM").Bytes(),
       {"D C:\\X.COM 0", "=1"}},
      {"name without its zero at the end of the file",
       TransferWriter(0, 0).Raw({'A', 0, 0, 0, 0, 0, 0, 0, 0, 'C', ':', '\\', 'X'}).Bytes(),
       {"=1"}},
      {"end record with a size",
       TransferWriter(0, 0).Raw({'E', 0, 0, 0, 0, 1, 0, 0, 0, 0}).Bytes(),
       {"=1"}},
      {"unknown item kind", TransferWriter(0, 0).Item('X', "C:\\X.COM").End().Bytes(), {"=1"}},
      {"command inside a list", TransferWriter(0, 0).Batch().Bytes(), {"=1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the header from a list built by a separate writer, so only the list bytes follow the
    // Batch command.
    TransferBytes list(c.list.begin() + kTransferHeaderSize, c.list.end());
    Open(TransferWriter(1, 2).Batch().Raw(list).Bytes());
    ASSERT_EQ(kCmdBatch, RCMD(tr));
    EXPECT_EQ(c.expected, ReadList());
    CloseTransferFile(tr, kLeaveUnchanged);
  }
}

// Records of every length straddle the buffer's refills; each one must come
// out exactly as it went in.
TEST_F(TransferTest, ItemsAcrossBufferBoundaries) {
  TransferWriter w(1, 2);
  w.Batch();
  std::vector<std::string> expected;
  // Names of 9 to 100 characters and kinds cycling A, D, U give records of many lengths, so the
  // refill point falls at many places inside a record.
  for (int i = 0; i < 900; ++i) {
    std::string name =
        "C:\\" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 90), 'Q') + ".COM";
    w.Item(i % 3 == 0 ? 'A' : (i % 3 == 1 ? 'D' : 'U'), name, static_cast<uint32_t>(i));
    expected.push_back(std::string(1, "ADU"[i % 3]) + " " + name + " " + std::to_string(i));
  }
  w.End();
  expected.push_back("=-1");
  // More than five buffers of data makes sure the list crosses several refills.
  ASSERT_GT(w.Bytes().size(), 5 * kTransferBufferSize);
  Open(w.Bytes());
  ASSERT_EQ(kCmdBatch, RCMD(tr));
  EXPECT_EQ(expected, ReadList());
  EXPECT_EQ(kEndOfFile, RCMD(tr));
}

TEST_F(TransferTest, ReadErrorGivesTwo) {
  TransferWriter w(1, 2);
  w.Batch();
  for (int i = 0; i < 400; ++i) w.Item('A', "C:\\FILE" + std::to_string(i) + ".COM");
  Open(w.End().Bytes());
  tm.faults().Fail(platform::testing::DosOp::kRead, platform::kErrReadFault);
  // The read failure gives kReadError and shows message 208.
  EXPECT_EQ(kReadError, RCMD(tr));
  EXPECT_EQ(std::vector<int16_t>{208}, shown);
}

TEST_F(TransferTest, NoMemoryForAnItemLeavesTheRecord) {
  Open(TransferWriter(1, 2).Batch().Item('A', "C:\\X.COM").End().Bytes());
  ASSERT_EQ(kCmdBatch, RCMD(tr));
  rt.heap().SetLimit(rt.heap().InUse());
  TransferItemPtr item;
  // The failed item is not consumed, so once the limit is lifted the same item is read again.
  EXPECT_EQ(kNoMemory, RITEM(tr, item));
  rt.heap().SetLimit(std::nullopt);
  EXPECT_EQ((std::vector<std::string>{"A C:\\X.COM 0", "=-1"}), ReadList());
}

TEST_F(TransferTest, ContentCheckOffKeepsOnlyListedExtensions) {
  // The extension as a name split into 8 and 3 characters shows it, compared
  // exactly; the slots take any extension they begin with, the empty one too.
  const TransferBytes file = TransferWriter(1, 2)
                                 .Batch()
                                 .Item('U', "C:\\README.TXT")
                                 .Item('U', "C:\\GAME.PRG")
                                 .Item('D', "C:\\NOEXT")
                                 .Item('A', "C:\\x.com")
                                 .Item('A', "C:\\TOOL.COMX")
                                 .Item('A', "C:\\WORK.D\\README")
                                 .Item('A', "C:\\SETUP.PR")
                                 .Item('A', "C:\\DATA.BIN")
                                 .End()
                                 .Bytes();
  for (int16_t check : std::initializer_list<int16_t>{0, 1}) {
    // Content check 1 keeps every item; 0 keeps only names whose extension matches the table.
    rt.settings.contentCheck = check;
    Open(file);
    ASSERT_EQ(kCmdBatch, RCMD(tr));
    const std::vector<std::string> all = {
        "U C:\\README.TXT 0", "U C:\\GAME.PRG 0",  "D C:\\NOEXT 0",
        "A C:\\x.com 0",      "A C:\\TOOL.COMX 0", "A C:\\WORK.D\\README 0",
        "A C:\\SETUP.PR 0",   "A C:\\DATA.BIN 0",  "=-1"};
    // PRG stands in slot 5 of the built-in extension table.
    const std::vector<std::string> executables = {"U C:\\GAME.PRG 0",  "D C:\\NOEXT 0",
                                                  "A C:\\TOOL.COMX 0", "A C:\\WORK.D\\README 0",
                                                  "A C:\\SETUP.PR 0",  "=-1"};
    // README.TXT, DATA.BIN and the lower-case x.com are dropped when the check is off.
    EXPECT_EQ(check ? all : executables, ReadList());
    CloseTransferFile(tr, kLeaveUnchanged);
  }
}

TEST_F(TransferTest, NamesOutsideTheDriveAreNeverHandedOut) {
  // Only the last name starts with this drive's letter followed by a backslash; another drive, a
  // Unix path, a drive-relative name and an empty name are all dropped.
  Open(TransferWriter(1, 2)
           .Batch()
           .Item('A', "D:\\OTHER.COM")
           .Item('A', "/etc/passwd")
           .Item('U', "C:RELATIVE.COM")
           .Item('A', "")
           .Item('A', "c:\\..\\..\\etc\\passwd.com")
           .End()
           .Bytes());
  ASSERT_EQ(kCmdBatch, RCMD(tr));
  // The last one stays on C: (the drive's root is as far up as a path goes).
  EXPECT_EQ((std::vector<std::string>{"A c:\\..\\..\\etc\\passwd.com 0", "=-1"}), ReadList());
}

// Personal tables: the file for D: lies in a table directory on C:.
TEST_F(TransferTest, DescribedDriveDecidesWhichNamesAreKept) {
  // Set before opening, the described drive replaces the file's own drive C:, so only the d: name
  // is kept, matched without regard to case.
  tr.describedDrive = 'D';
  Open(TransferWriter(1, 2).Batch().Item('A', "C:\\A.COM").Item('A', "d:\\B.COM").End().Bytes());
  EXPECT_EQ('D', TransferFileDrive(tr));
  ASSERT_EQ(kCmdBatch, RCMD(tr));
  EXPECT_EQ((std::vector<std::string>{"A d:\\B.COM 0", "=-1"}), ReadList());
}

TEST_F(TransferTest, Reporters) {
  struct Case {
    int16_t code;
    int16_t rcmd;
    int16_t ritem;
  } cases[] = {{1, 5, 5}, {2, 6, 6}, {3, 7, 7}, {4, 8, 400}, {66, 8, 8}, {-7, 8, 8}};
  for (const auto& c : cases) {
    shown.clear();
    ReportRcmdError(rt, c.code);
    ReportRitemError(rt, c.code);
    EXPECT_EQ((std::vector<int16_t>{c.rcmd, c.ritem}), shown) << c.code;
  }
}

}  // namespace
}  // namespace ravex::transfer::testing
