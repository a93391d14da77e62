// What the next run makes of a placement that a run cut short left: every
// state that some instant of a placement leaves, put right to the rebuilt
// file in place or to the infected file as it was; and notes or files that
// no placement of this program leaves, which are not trusted.
#include "restore/interrupted.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/testing/fault_dos.h"
#include "restore/free_space.h"
#include "restore/place.h"
#include "restore/placement_note.h"
#include "restore_fixture.h"

namespace ravex::restore::testing {
namespace {

constexpr uint8_t kReadOnlyArchive = platform::kAttrReadOnly | platform::kAttrArchive;

class InterruptedTest : public RestoreFixture {
 protected:
  InterruptedTest() {
    record = Capture("A.COM", clean);
    Put("A.COM", infected);
    support::SetAttributes(rt, "C:\\A.COM", kReadOnlyArchive);
    stamp = StampOf("C:\\A.COM");
  }

  void LeaveNote(bool dropCopy) {
    PlacementNote note;
    ASSERT_TRUE(MakePlacementNote(rt, *record, "C:\\A.CBF", "C:\\A.CVR", dropCopy, note));
    ASSERT_EQ(kNoteWritten, WritePlacementNote(rt, note));
  }

  int16_t Attributes(const std::string& name) { return support::GetAttributes(rt, "C:\\" + name); }

  // The rebuilt file after the engine: the clean bytes, written anew.
  void LeaveRebuilt() { Put("A.CBF", clean); }

  void ExpectInfectedAsItWas() {
    EXPECT_EQ(infected, Get("A.COM"));
    EXPECT_EQ(kReadOnlyArchive, Attributes("A.COM"));
    EXPECT_EQ(stamp, StampOf("C:\\A.COM"));
    EXPECT_FALSE(Exists("A.CBF"));
    EXPECT_FALSE(Exists("A.CVR"));
  }
  void ExpectRebuiltInPlace(bool copyKept) {
    EXPECT_EQ(clean, Get("A.COM"));
    EXPECT_EQ(kReadOnlyArchive, Attributes("A.COM"));
    EXPECT_FALSE(Exists("A.CBF"));
    EXPECT_EQ(copyKept, Exists("A.CVR"));
    if (copyKept) {
      EXPECT_EQ(infected, Get("A.CVR"));
      EXPECT_EQ(0, Attributes("A.CVR"));
    }
  }

  const Bytes clean = Com(900, 0x200, 1);
  const Bytes infected = AppendToCom(clean, 300, 3);
  tables::RestoreInfo* record = nullptr;
  support::FileStamp stamp;
};

// Before the rebuilt file is proven, the placement is undone; from then on
// it is finished, and the copy kept or deleted as the keep mode said.
TEST_F(InterruptedTest, EveryStateOfAPlacementIsPutRight) {
  const struct {
    const char* what;
    std::function<void()> leave;
    int16_t result;
  } cases[] = {
      {"the note just written", [] {}, kPlacementUndone},
      {"the rebuilt file half written", [this] { Put("A.CBF", Slice(clean, 0, 500)); },
       kPlacementUndone},
      {"the rebuilt file written but not dated",
       [this] {
         LeaveRebuilt();
         Bytes wrong = clean;
         wrong[800] ^= 1;
         Put("A.CBF", wrong);
       },
       kPlacementUndone},
      {"the slack method's lengthened file",
       [this] {
         support::SetAttributes(rt, "C:\\A.COM", platform::kAttrArchive);
         Bytes longer = infected;
         longer.resize(4096, 0x5A);
         Put("A.COM", longer);
       },
       kPlacementUndone},
      {"the rebuilt file proven beside the infected one", [this] { LeaveRebuilt(); },
       kPlacementFinished},
      {"the rebuilt file wearing the attributes, the infected file plain",
       [this] {
         LeaveRebuilt();
         support::SetAttributes(rt, "C:\\A.CBF", kReadOnlyArchive);
         support::SetAttributes(rt, "C:\\A.COM", 0);
       },
       kPlacementFinished},
      {"the infected file aside, the name empty",
       [this] {
         LeaveRebuilt();
         support::SetAttributes(rt, "C:\\A.CBF", kReadOnlyArchive);
         support::SetAttributes(rt, "C:\\A.COM", 0);
         std::filesystem::rename(Host("A.COM"), Host("A.CVR"));
       },
       kPlacementFinished},
      {"the rebuilt file in place, the copy still there",
       [this] {
         support::SetAttributes(rt, "C:\\A.COM", 0);
         std::filesystem::rename(Host("A.COM"), Host("A.CVR"));
         Put("A.COM", clean);
         support::SetAttributes(rt, "C:\\A.COM", kReadOnlyArchive);
       },
       kPlacementFinished},
      {"the infected file aside after a failed placement",
       [this] {
         support::SetAttributes(rt, "C:\\A.COM", 0);
         std::filesystem::rename(Host("A.COM"), Host("A.CVR"));
       },
       kPlacementUndone},
  };
  for (const bool dropCopy : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (dropCopy ? ", copy dropped" : ", copy kept"));
      for (const char* name : {"A.COM", "A.CBF", "A.CVR"}) {
        support::SetAttributes(rt, std::string("C:\\") + name, 0);
        std::filesystem::remove(Host(name));
      }
      Put("A.COM", infected);
      std::filesystem::last_write_time(
          Host("A.COM"),
          std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 30));
      support::SetAttributes(rt, "C:\\A.COM", kReadOnlyArchive);
      stamp = StampOf("C:\\A.COM");
      LeaveNote(dropCopy);
      c.leave();
      shown.clear();

      EXPECT_EQ(c.result, FinishInterruptedPlacement(rt, 'C'));
      if (c.result == kPlacementFinished) {
        ExpectRebuiltInPlace(!dropCopy);
        EXPECT_EQ(std::vector<int16_t>{kMsgPlacementFinished}, shown);
      } else {
        ExpectInfectedAsItWas();
        EXPECT_EQ(std::vector<int16_t>{kMsgPlacementUndone}, shown);
      }
      EXPECT_FALSE(Exists("RAVEXCM.PUT"));
      EXPECT_EQ(kNoPlacementLeft, FinishInterruptedPlacement(rt, 'C')) << "done once";
    }
  }
}

// A note cut short was being written before any file was touched; a note
// naming files that no placement of the file would use is no note of this
// program's.  Either goes, and the files it names stay as they are.
TEST_F(InterruptedTest, NotesThatCannotBeTrustedTouchNothing) {
  PlacementNote note;
  ASSERT_TRUE(MakePlacementNote(rt, *record, "C:\\A.CBF", "C:\\A.CVR", true, note));
  ASSERT_EQ(kNoteWritten, WritePlacementNote(rt, note));
  const Bytes whole = Get("RAVEXCM.PUT");
  const Bytes user = Random(900, 7);
  for (std::size_t cut : {std::size_t{0}, std::size_t{5}, whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    Put("RAVEXCM.PUT", Slice(whole, 0, cut));
    Put("A.CBF", Slice(clean, 0, 100));
    EXPECT_EQ(kNoteDropped, FinishInterruptedPlacement(rt, 'C'));
    EXPECT_FALSE(Exists("RAVEXCM.PUT"));
    EXPECT_EQ(Slice(clean, 0, 100), Get("A.CBF"));
    EXPECT_EQ(infected, Get("A.COM"));
  }
  for (const auto& [output, copy] :
       {std::pair{"C:\\USER.DAT", "C:\\A.CVR"}, std::pair{"C:\\A.CBF", "C:\\DIR\\A.CVR"},
        std::pair{"C:\\A.COM", "C:\\A.CVR"}}) {
    SCOPED_TRACE(output);
    note.output = output;
    note.copy = copy;
    ASSERT_EQ(kNoteWritten, WritePlacementNote(rt, note));
    Put("USER.DAT", user);
    EXPECT_EQ(kNoteDropped, FinishInterruptedPlacement(rt, 'C'));
    EXPECT_EQ(user, Get("USER.DAT"));
    EXPECT_EQ(infected, Get("A.COM"));
  }
  EXPECT_EQ(std::vector<int16_t>(7, kMsgPlacementUndone), shown);
}

// A note, or a file it names, that cannot be read now (another program
// holds it, a read fault, a drive not ready) says nothing of the state the
// placement left: everything stays as it is, note included, the failure is
// shown, and a later run that can read them puts the placement right.
TEST_F(InterruptedTest, WhatCannotBeReadNowStaysForALaterRun) {
  using platform::testing::DosOp;
  const struct {
    const char* what;
    std::function<void()> leave;
    DosOp op;
    int after;  // calls of op that succeed first
    uint16_t error;
    int16_t shown;
    int16_t result;  // of the later run
  } cases[] = {
      {"the note held by another program", [] {}, DosOp::kOpen, 0, platform::kErrSharingViolation,
       support::kMsgOpenForRead, kPlacementUndone},
      {"a read fault in the note", [] {}, DosOp::kRead, 0, platform::kErrReadFault,
       support::kMsgRead, kPlacementUndone},
      {"the proven output held, the name empty",
       [this] {
         LeaveRebuilt();
         support::SetAttributes(rt, "C:\\A.COM", 0);
         std::filesystem::rename(Host("A.COM"), Host("A.CVR"));
       },
       DosOp::kOpen, 1, platform::kErrSharingViolation, support::kMsgOpenForRead,
       kPlacementFinished},
      {"the rebuilt file in place not ready",
       [this] {
         support::SetAttributes(rt, "C:\\A.COM", 0);
         std::filesystem::rename(Host("A.COM"), Host("A.CVR"));
         Put("A.COM", clean);
         support::SetAttributes(rt, "C:\\A.COM", kReadOnlyArchive);
       },
       DosOp::kRead, 1, platform::kErrNotReady, support::kMsgRead, kPlacementFinished},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"A.COM", "A.CBF", "A.CVR", "RAVEXCM.PUT"}) {
      support::SetAttributes(rt, std::string("C:\\") + name, 0);
      std::filesystem::remove(Host(name));
    }
    Put("A.COM", infected);
    support::SetAttributes(rt, "C:\\A.COM", kReadOnlyArchive);
    stamp = StampOf("C:\\A.COM");
    LeaveNote(false);
    c.leave();
    std::map<std::string, Bytes> before;
    for (const char* name : {"A.COM", "A.CBF", "A.CVR", "RAVEXCM.PUT"})
      if (Exists(name)) before[name] = Get(name);
    shown.clear();

    tm.faults().Fail(c.op, c.error, c.after);
    EXPECT_EQ(kPlacementLeft, FinishInterruptedPlacement(rt, 'C'));
    tm.faults().Clear();
    EXPECT_EQ(std::vector<int16_t>{c.shown}, shown);
    std::map<std::string, Bytes> after;
    for (const char* name : {"A.COM", "A.CBF", "A.CVR", "RAVEXCM.PUT"})
      if (Exists(name)) after[name] = Get(name);
    EXPECT_EQ(before, after);

    EXPECT_EQ(c.result, FinishInterruptedPlacement(rt, 'C'));
    if (c.result == kPlacementFinished) {
      ExpectRebuiltInPlace(true);
    } else {
      ExpectInfectedAsItWas();
    }
    EXPECT_FALSE(Exists("RAVEXCM.PUT"));
  }
}

// Only what the slack method adds is cut from the infected file: up to the
// end of its last cluster.  A file that grew further since the note was
// left was written by someone else, and it stays whole with the note.
TEST_F(InterruptedTest, AFileThatGrewBeyondItsClusterIsNotCut) {
  LeaveNote(false);
  Bytes grown = infected;
  grown.resize(infected.size() + ClusterSize(rt, "C:\\A.COM"), 0x5A);
  support::SetAttributes(rt, "C:\\A.COM", 0);
  Put("A.COM", grown);
  EXPECT_EQ(kPlacementLeft, FinishInterruptedPlacement(rt, 'C'));
  EXPECT_EQ(grown, Get("A.COM"));
  EXPECT_TRUE(Exists("RAVEXCM.PUT"));
  EXPECT_TRUE(shown.empty());
}

// The note of a placement that a later run must put right is the only
// record of it: a second note for the drive does not replace it.
TEST_F(InterruptedTest, ANoteIsNeverWrittenOverAnother) {
  LeaveNote(false);
  const Bytes first = Get("RAVEXCM.PUT");
  PlacementNote other;
  ASSERT_TRUE(MakePlacementNote(rt, *record, "C:\\A~1.CBF", "C:\\A~1.CVR", true, other));
  EXPECT_EQ(kNoteInTheWay, WritePlacementNote(rt, other));
  EXPECT_EQ(first, Get("RAVEXCM.PUT"));
  EXPECT_TRUE(shown.empty());
}

// Both the infected file and a file at the copy name beside a proven
// rebuilt file: no moment of a placement leaves that, and nothing is moved.
TEST_F(InterruptedTest, AStateNoPlacementLeavesStaysForTheUser) {
  LeaveNote(false);
  LeaveRebuilt();
  const Bytes other = Random(90, 9);
  Put("A.CVR", other);
  EXPECT_EQ(kPlacementLeft, FinishInterruptedPlacement(rt, 'C'));
  EXPECT_EQ(infected, Get("A.COM"));
  EXPECT_EQ(clean, Get("A.CBF"));
  EXPECT_EQ(other, Get("A.CVR"));
  EXPECT_TRUE(Exists("RAVEXCM.PUT"));
  EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace ravex::restore::testing
