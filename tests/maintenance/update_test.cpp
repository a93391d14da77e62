// The update driver and the merge: the new table written from the old one
// and the TransferFile's batches, requests met in normal mode, and the ways
// an update ends early.
#include <string>
#include <vector>

#include "maintenance/rebuild_table.h"
#include "maintenance/update_tables.h"
#include "maintenance_fixture.h"
#include "platform/devices.h"

namespace ravex::maintenance::testing {
namespace {

// Every test starts from an old table that captures C:\A.COM and C:\C.COM.
class UpdateTest : public MaintenanceTest {
 protected:
  // C:\A.COM and C:\C.COM in the old table (600 bytes each).
  void SetUp() override {
    WriteProgram("C:\\A.COM", 1);
    WriteProgram("C:\\C.COM", 3);
    WriteTableOf(kOldTablePath, {"C:\\A.COM", "C:\\C.COM"});
  }

  // Runs UpdateTables over file and finishes the new table; its result.
  UpdateResult Update(const TransferBytes& file, bool restorationMode = false) {
    OpenTransfer(file);
    // The old table is opened for reading and the new one created before UpdateTables runs,
    // because the merge reads one and writes the other.
    EXPECT_EQ(0, tables::OpenTable(rt, kOldTablePath, w.oldTable));
    EXPECT_EQ(0, tables::CreateTable(rt, kNewTablePath, w.newTable));
    const UpdateResult r = UpdateTables(w, restorationMode, 0);
    EXPECT_FALSE(w.list.open) << "the list is emptied on every way out";
    // The new table is finished unless writing failed, in which case it is only closed; the old
    // table and the transfer are closed on every result.
    if (r == UpdateResult::kWriteFailed) {
      tables::CloseTable(rt, w.newTable);
    } else {
      tables::FinishTable(rt, w.newTable);
    }
    tables::CloseTable(rt, w.oldTable);
    transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);
    return r;
  }

  // A file with one batch holding one item, sized 600 by default.
  static TransferBytes OneBatch(char kind, const std::string& name, uint32_t size = 600) {
    return TransferWriter(7, 8).Batch().Item(kind, name, size).End().Bytes();
  }
};

TEST_F(UpdateTest, MergeKeepsDropsAndCaptures) {
  // C:\B.COM (700 bytes) is on disk but not in the old table. Its deletion leaves the table
  // unchanged, and its addition is written between A.COM and C.COM with the captured length 700.
  // C:\Z.COM and C:\0.COM are not on disk: Z sorts last and gives kCompleteLastCaptureFailed,
  // while 0 sorts before A ('0' is below 'A') and gives kComplete.
  WriteProgram("C:\\B.COM", 2, 700);
  struct Case {
    const char* what;
    TransferBytes file;
    UpdateResult result;
    std::vector<std::string> table;
  } cases[] = {
      {"deletion of a file the table never held",
       OneBatch('D', "C:\\B.COM"),
       UpdateResult::kComplete,
       {"C:\\A.COM 600", "C:\\C.COM 600"}},
      {"deletion", OneBatch('D', "C:\\C.COM"), UpdateResult::kComplete, {"C:\\A.COM 600"}},
      {"addition in between",
       OneBatch('A', "C:\\B.COM"),
       UpdateResult::kComplete,
       {"C:\\A.COM 600", "C:\\B.COM 700", "C:\\C.COM 600"}},
      {"a vanished file as the last step",
       OneBatch('A', "C:\\Z.COM"),
       UpdateResult::kCompleteLastCaptureFailed,
       {"C:\\A.COM 600", "C:\\C.COM 600"}},
      {"a vanished file before others",
       OneBatch('U', "C:\\0.COM"),
       UpdateResult::kComplete,
       {"C:\\A.COM 600", "C:\\C.COM 600"}},
      {"header only",
       TransferWriter(7, 8).Bytes(),
       UpdateResult::kNothingToChange,
       {"C:\\A.COM 600", "C:\\C.COM 600"}},
      {"a batch of non-executables",
       OneBatch('A', "C:\\X.TXT"),
       UpdateResult::kNothingToChange,
       {"C:\\A.COM 600", "C:\\C.COM 600"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.result, Update(c.file));
    // With kNothingToChange the new table is not compared.
    if (c.result != UpdateResult::kNothingToChange) {
      EXPECT_EQ(c.table, ReadTableOf(kNewTablePath));
    }
  }
}

TEST_F(UpdateTest, ChangedFileIsCapturedAfresh) {
  // C:\C.COM is rewritten at 900 bytes, so the update's fresh capture records 900, and no message
  // is shown.
  WriteProgram("C:\\C.COM", 9, 900);
  EXPECT_EQ(UpdateResult::kComplete, Update(OneBatch('U', "C:\\C.COM", 900)));
  EXPECT_EQ((std::vector<std::string>{"C:\\A.COM 600", "C:\\C.COM 900"}),
            ReadTableOf(kNewTablePath));
  EXPECT_TRUE(shown.empty()) << shown.size();
}

TEST_F(UpdateTest, DamagedOldTableStopsTheMerge) {
  // Cut the old table inside its last record.
  TransferBytes old;
  {
    int16_t h = -1;
    ASSERT_EQ(0, support::OpenForRead(rt, kOldTablePath, h));
    int32_t len = 0;
    support::GetFileLength(rt, h, len);
    old.resize(static_cast<std::size_t>(len));
    support::ReadExact(rt, h, old.data(), static_cast<uint32_t>(len));
    support::CloseFile(rt, h);
  }
  // Writes the old table back 40 bytes short, so reading its last record fails: the merge ends
  // with kError, and the last message shown is 214.
  old.resize(old.size() - 40);
  WriteDosFile(kOldTablePath, old);
  EXPECT_EQ(UpdateResult::kError, Update(OneBatch('D', "C:\\A.COM")));
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(214, shown.back());
}

TEST_F(UpdateTest, CommandErrors) {
  struct Case {
    const char* what;
    TransferBytes file;
    std::vector<int16_t> messages;
  } cases[] = {
      {"Z first", TransferWriter(7, 8).Zero().Bytes(), {19}},
      {"Z later", TransferWriter(7, 8).Batch().End().Zero().Bytes(), {8}},
      {"damaged command", TransferWriter(7, 8).Batch().End().Command('Q').Bytes(), {5}},
      {"damaged first command", TransferWriter(7, 8).Command('Q').Bytes(), {5, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shown.clear();
    EXPECT_EQ(UpdateResult::kError, Update(c.file));
    // The prescan reports a damaged command once more before the main pass.
    if (std::string(c.what) == "damaged command") {
      EXPECT_EQ((std::vector<int16_t>{5, 5}), shown);
    } else {
      EXPECT_EQ(c.messages, shown);
    }
  }
}

// A batch that deletes C:\C.COM, followed by two requests.
TransferBytes BatchThenTwoRequests() {
  return TransferWriter(7, 8)
      .Batch()
      .Item('D', "C:\\C.COM")
      .End()
      .Request()
      .Item('U', "C:\\A.COM")
      .End()
      .Request()
      .Item('U', "C:\\C.COM")
      .End()
      .Bytes();
}

// In normal mode a request raises a question, and the keys choose. Enter alone gives kReboot;
// Right, Enter goes on without the requests, so the table holds only C:\A.COM; Right, Right, Enter
// gives kStopProgram with stopCode left at 0; Esc asks again; F10 stops with 55.
TEST_F(UpdateTest, RequestQuestionInNormalMode) {
  using platform::KeyCode;
  struct Case {
    const char* what;
    std::vector<KeyCode> keys;
    UpdateResult result;
    int16_t stopCode;
  } cases[] = {
      {"do not process",
       {platform::keys::kRight, platform::keys::kEnter},
       UpdateResult::kComplete,
       0},
      {"reboot", {platform::keys::kEnter}, UpdateResult::kReboot, 0},
      {"end the work",
       {platform::keys::kRight, platform::keys::kRight, platform::keys::kEnter},
       UpdateResult::kStopProgram,
       0},
      {"Esc asks again", {platform::keys::kEsc, platform::keys::kEnter}, UpdateResult::kReboot, 0},
      {"F10", {platform::keys::kF10}, UpdateResult::kStopProgram, 55},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset for each case, because only F10 sets it.
    rt.stopCode = 0;
    for (KeyCode k : c.keys) tm.Type({k});
    EXPECT_EQ(c.result, Update(BatchThenTwoRequests()));
    EXPECT_EQ(c.stopCode, rt.stopCode);
    if (c.result == UpdateResult::kComplete) {
      EXPECT_EQ((std::vector<std::string>{"C:\\A.COM 600"}), ReadTableOf(kNewTablePath));
    }
  }
}

TEST_F(UpdateTest, RestorationModeWithoutARequest) {
  // Neither run has a request, and both give kError; across the two runs only message 19 is shown.
  EXPECT_EQ(UpdateResult::kError, Update(OneBatch('D', "C:\\A.COM"), true));
  EXPECT_EQ(UpdateResult::kError, Update(TransferWriter(7, 8).Zero().Bytes(), true));
  EXPECT_EQ(std::vector<int16_t>{19}, shown);
}

TEST_F(UpdateTest, RestorationRequestFollowedByABatch) {
  // The request names nothing restorable, and a batch comes after it.
  const TransferBytes file =
      TransferWriter(7, 8).Request().Item('A', "C:\\A.COM").End().Batch().End().Bytes();
  EXPECT_EQ(UpdateResult::kRequestNotLast, Update(file, true));
  EXPECT_EQ((std::vector<int16_t>{20, 21}), shown);
  EXPECT_EQ(1, rt.requestFound);
}

// PrescanRequests returns the number of requests when no batch follows them, the negated count
// (-2) when a batch does, kPrescanZeroTable for a file with a Z, and kPrescanFailed for a damaged
// item.
TEST_F(UpdateTest, PrescanCountsRequests) {
  struct Case {
    const char* what;
    TransferBytes file;
    int16_t n;
  } cases[] = {
      {"no command", TransferWriter(7, 8).Bytes(), 0},
      {"batches only", TransferWriter(7, 8).Batch().End().Batch().End().Bytes(), 0},
      {"batch, two requests", BatchThenTwoRequests(), 2},
      {"two requests, then a batch",
       TransferWriter(7, 8).Request().End().Request().End().Batch().End().Bytes(), -2},
      {"zero table", TransferWriter(0, 8).Zero().Batch().End().Bytes(), kPrescanZeroTable},
      {"damaged list", TransferWriter(7, 8).Request().Item('Q', "C:\\X").End().Bytes(),
       kPrescanFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenTransfer(c.file);
    EXPECT_EQ(c.n, PrescanRequests(w));
    // The prescan leaves the reader open and back at its start, so a file longer than 12 bytes
    // reports records again.
    ASSERT_TRUE(w.reader.IsOpen());
    EXPECT_EQ(c.file.size() > 12 ? 1 : 0, transfer::TransferHasRecords(w.reader))
        << "open at its start again";
    transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);
  }
}

TEST_F(UpdateTest, InterruptionDuringTheMerge) {
  // C:\B.COM is written so that the addition has a file to capture; the F10 queued before the
  // merge then stops it with stopCode 55.
  WriteProgram("C:\\B.COM", 2);
  tm.TypeAhead(platform::keys::kF10);
  EXPECT_EQ(UpdateResult::kStopProgram, Update(TransferWriter(7, 8)
                                                   .Batch()
                                                   .Item('A', "C:\\B.COM", 600)
                                                   .End()
                                                   .Batch()
                                                   .Item('U', "C:\\A.COM", 600)
                                                   .End()
                                                   .Bytes()));
  EXPECT_EQ(55, rt.stopCode);
}

}  // namespace
}  // namespace ravex::maintenance::testing
