// The creation of a table from a full listing, the batches folded into it,
// and the question about the Windows edition.
#include <string>
#include <vector>

#include "maintenance/create_tables.h"
#include "maintenance/update_tables.h"
#include "maintenance_fixture.h"
#include "platform/devices.h"

namespace ravex::maintenance::testing {
namespace {

class CreateTest : public MaintenanceTest {
 protected:
  void SetUp() override {
    // name[3] is the letter after "C:\" ('A', 'B' or 'D'), so each of the three 600-byte programs
    // gets its own seed.
    for (const char* name : {"C:\\A.COM", "C:\\B.EXE", "C:\\D.SYS"}) WriteProgram(name, name[3]);
  }

  // Opens the transfer, creates the new table and runs CreateTables. The table is finished unless
  // writing failed, in which case it is only closed; the transfer is closed either way, and the
  // list must be closed on every result.
  CreateResult Create(const TransferBytes& file) {
    OpenTransfer(file);
    EXPECT_EQ(0, tables::CreateTable(rt, kNewTablePath, w.newTable));
    const CreateResult r = CreateTables(w, w.newTable, 0);
    EXPECT_FALSE(w.list.open);
    if (r == CreateResult::kWriteFailed) {
      tables::CloseTable(rt, w.newTable);
    } else {
      tables::FinishTable(rt, w.newTable);
    }
    transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);
    return r;
  }

  // Appends a Z command and then a batch that lists C:\D.SYS, C:\A.COM and C:\README.TXT. Only the
  // executables reach the table, sorted by name, and the table's lengths come from the captured
  // files on disk, not from the item sizes.
  static TransferWriter& FullList(TransferWriter& tw) {
    return tw.Zero()
        .Batch()
        .Item('A', "C:\\D.SYS", 600)
        .Item('A', "C:\\A.COM", 600)
        .Item('A', "C:\\README.TXT", 5)
        .End();
  }
};

// Each case runs Create on its own file and compares the result, the messages shown and the
// records read back from the new table; on kError the table reads back empty.
TEST_F(CreateTest, FullListAndLaterBatches) {
  struct Case {
    const char* what;
    TransferBytes file;
    CreateResult result;
    std::vector<std::string> table;
    std::vector<int16_t> messages;
  } cases[] = {
      {"full list",
       [] {
         // Immediately invoked lambdas, because FullList needs a named writer to append to.
         TransferWriter tw(0, 1);
         return FullList(tw).Bytes();
       }(),
       CreateResult::kComplete,
       {"C:\\A.COM 600", "C:\\D.SYS 600"},
       {}},
      {"a batch before Z is dropped",
       [] {
         TransferWriter tw(0, 1);
         tw.Batch().Item('A', "C:\\B.EXE").End();
         return FullList(tw).Bytes();
       }(),
       CreateResult::kComplete,
       {"C:\\A.COM 600", "C:\\D.SYS 600"},
       {}},
      {"later batch deletes and adds",
       [] {
         TransferWriter tw(0, 1);
         return FullList(tw).Batch().Item('D', "C:\\A.COM").Item('A', "C:\\B.EXE").End().Bytes();
       }(),
       CreateResult::kComplete,
       {"C:\\B.EXE 600", "C:\\D.SYS 600"},
       {}},
      // The full listing holds every file of the disk: a file it lacks is
      // new when it is there, and nothing when it is gone.
      {"later batch changes an unlisted file",
       [] {
         TransferWriter tw(0, 1);
         return FullList(tw)
             .Batch()
             .Item('U', "C:\\B.EXE")
             .Item('U', "C:\\NOTES.TXT")
             .End()
             .Bytes();
       }(),
       CreateResult::kComplete,
       {"C:\\A.COM 600", "C:\\B.EXE 600", "C:\\D.SYS 600"},
       {}},
      {"later batch deletes an unlisted file",
       [] {
         TransferWriter tw(0, 1);
         return FullList(tw)
             .Batch()
             .Item('D', "C:\\README.TXT")
             .Item('D', "C:\\OLD.COM")
             .End()
             .Bytes();
       }(),
       CreateResult::kComplete,
       {"C:\\A.COM 600", "C:\\D.SYS 600"},
       {}},
      {"a listed file is gone",
       [] {
         // C:\GONE.COM was never written to disk, so its capture fails: creation still completes
         // with kCompleteSomeNotCaptured, and the table holds only the listed files.
         TransferWriter tw(0, 1);
         return FullList(tw).Batch().Item('A', "C:\\GONE.COM").End().Bytes();
       }(),
       CreateResult::kCompleteSomeNotCaptured,
       {"C:\\A.COM 600", "C:\\D.SYS 600"},
       {}},
      {"request after the list",
       [] {
         TransferWriter tw(0, 1);
         return FullList(tw).Request().Item('U', "C:\\A.COM").End().Bytes();
       }(),
       CreateResult::kError,
       {},
       {4}},
      {"deletion in the full list",
       TransferWriter(0, 1).Zero().Batch().Item('D', "C:\\A.COM").End().Bytes(),
       CreateResult::kError,
       {},
       {9}},
      {"no Z", TransferWriter(0, 1).Batch().End().Bytes(), CreateResult::kError, {}, {3}},
      {"nothing after Z", TransferWriter(0, 1).Zero().Bytes(), CreateResult::kError, {}, {3}},
      {"request after Z",
       TransferWriter(0, 1).Zero().Request().End().Bytes(),
       CreateResult::kError,
       {},
       {4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shown.clear();
    EXPECT_EQ(c.result, Create(c.file));
    EXPECT_EQ(c.messages, shown);
    EXPECT_EQ(c.table, ReadTableOf(kNewTablePath));
  }
}

TEST_F(CreateTest, InterruptedWhileReadingTheList) {
  // F10 is queued before the listing is read: creation returns kStopProgram and sets the runtime's
  // stopCode to 55.
  tm.TypeAhead(platform::keys::kF10);
  TransferWriter tw(0, 1);
  EXPECT_EQ(CreateResult::kStopProgram, Create(FullList(tw).Bytes()));
  EXPECT_EQ(55, rt.stopCode);
}

TransferBytes ProgramWithText(std::size_t length, std::size_t at, const std::string& text) {
  // A zero-filled buffer of length bytes with text copied in from offset at; any bytes that would
  // fall past the end are dropped, so the text can be cut short.
  TransferBytes b(length, 0);
  for (std::size_t i = 0; i < text.size() && at + i < length; ++i)
    b[at + i] = static_cast<uint8_t>(text[i]);
  return b;
}

// "RavexExt" is 8 bytes long, so placed at 538 it ends at byte 545: a 546-byte file holds it whole
// and is found, while a 545-byte file cuts it and is not. Placed at 518 or 539 it is not found
// even in a 2000-byte file.
TEST_F(CreateTest, EditionSignature) {
  struct Case {
    std::size_t length;
    std::size_t at;
    int16_t expected;
  } cases[] = {
      {2000, 530, 1}, {2000, 526, 1}, {2000, 538, 1},  // ends with the last byte looked at
      {2000, 539, 0}, {2000, 518, 0}, {545, 538, 0},   // too short to hold it whole
      {545, 530, 1},  {546, 538, 1},
  };
  for (const auto& c : cases) {
    WriteDosFile("C:\\W.EXE", ProgramWithText(c.length, c.at, "RavexExt"));
    EXPECT_EQ(c.expected, HasEditionSignature(rt, "C:\\W.EXE")) << c.length << " " << c.at;
  }
  // A file that does not exist yields 0.
  EXPECT_EQ(0, HasEditionSignature(rt, "C:\\NONE.EXE"));
}

TEST_F(CreateTest, WindowsEditionQuestion) {
  // Puts the signature into C:\RAVEXW.EXE, which makes WindowsEditionPresent report 1 and so makes
  // Create ask the question.
  WriteDosFile("C:\\RAVEXW.EXE", ProgramWithText(2000, 530, "RavexExt"));
  ASSERT_EQ(1, WindowsEditionPresent(rt));
  TransferWriter tw(0, 1);
  const TransferBytes file = FullList(tw).Bytes();

  // Enter alone takes the first choice: creation stops with stopCode 55 and askWindowsEdition
  // stays set.
  tm.Type({platform::keys::kEnter});  // leave the program
  EXPECT_EQ(CreateResult::kStopProgram, Create(file));
  EXPECT_EQ(55, rt.stopCode);
  EXPECT_TRUE(w.askWindowsEdition);

  // Resets the stop code so the next run's result can be checked on its own.
  rt.stopCode = 0;
  // Right then Enter takes the second choice: the tables are created and askWindowsEdition is
  // cleared.
  tm.Type({platform::keys::kRight, platform::keys::kEnter});  // create the tables
  EXPECT_EQ(CreateResult::kComplete, Create(file));
  EXPECT_FALSE(w.askWindowsEdition);
  // Asked once per run: no key is left for a second question.
  EXPECT_EQ(CreateResult::kComplete, Create(file));
  EXPECT_EQ((std::vector<std::string>{"C:\\A.COM 600", "C:\\D.SYS 600"}),
            ReadTableOf(kNewTablePath));
}

}  // namespace
}  // namespace ravex::maintenance::testing
