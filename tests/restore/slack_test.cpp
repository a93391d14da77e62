// The slack method: when it applies, what the user can do while it runs, and
// that the infected file comes back exactly as it was whatever happens.
#include <gtest/gtest.h>

#include "platform/cp866.h"
#include "restore/engine.h"
#include "restore/tail.h"
#include "restore_fixture.h"

namespace ravex::restore::testing {
namespace {

namespace keys = platform::keys;

class SlackTest : public RestoreFixture {
 protected:
  // Keeps the screen rows every time the program waits for a key.
  void RecordScreens() {
    // Pending ticks are delivered first. The clock then moves on one tick, so the new handler
    // fires at the next safe point. Each capture moves the clock on again, so every later safe
    // point takes a screen too.
    tm.machine().Ticks();
    tm.clock().ticks += 1;
    tm.machine().SetVector(platform::kVectorTimerTick, [this] {
      std::string screen;
      for (int row = 1; row <= 25; ++row) screen += tm.Row(row) + "\n";
      screens.push_back(screen);
      tm.clock().ticks += 1;
    });
  }

  // The defaulted equality compares bytes, stamp and attributes member by member. This lets one
  // check cover content, time and attributes together.
  struct FileState {
    Bytes bytes;
    support::FileStamp stamp;
    int16_t attributes = -1;
    friend bool operator==(const FileState&, const FileState&) = default;
  };

  FileState StateOf(const std::string& name) {
    const std::string path = "C:\\" + name;
    // GetAttributes gives -1 for a missing file, so a file that vanished also fails the
    // comparison.
    return {Get(name), StampOf(path), support::GetAttributes(rt, path)};
  }

  // An infection only the slack method repairs: the overwritten head is kept
  // more than 4096 bytes behind the file, with bytes of the virus after it.
  const Bytes com = Com(3000, 0x0400, 1);
  const Bytes infected = OverwriteHead(com, 100, 5000, 0, 300, 17);
  std::vector<std::string> screens;
};

TEST_F(SlackTest, TheUserCanStopTheByteByByteSearch) {
  const struct {
    const char* what;
    std::vector<platform::KeyCode> poll;
    std::vector<platform::KeyCode> answer;
    int16_t stopCode;
    int16_t result;
  } cases[] = {
      {"Esc, then the second button", {keys::kEsc}, {keys::kRight, keys::kEnter}, 0, kSumsDiffer},
      {"Esc, then the first button", {keys::kEsc}, {keys::kEnter}, 0, kRestored},
      {"Esc, then Esc", {keys::kEsc}, {keys::kEsc}, 0, kRestored},
      {"Esc, then the first button with StopCode set",
       {keys::kEsc},
       {keys::kEnter},
       50,
       kSumsDiffer},
      {"F10", {keys::kF10}, {}, 0, kSumsDiffer},
      {"other keys are dropped", {'a', keys::kF1}, {}, 0, kRestored},
      {"only the first key waiting counts", {'a', keys::kF10}, {}, 0, kRestored},
  };
  // Each case gets its own file name and record, so no case inherits the previous case's file.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "S" + std::to_string(n++) + ".COM";
    tables::RestoreInfo* info = Capture(name, com);
    Put(name, infected);
    // The infected file gets a 100-day-old stamp, unlike the 400-day stamp taken at capture. This
    // shows that the infected file's own stamp is what comes back.
    std::filesystem::last_write_time(
        Host(name), std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 100));
    const std::string path = "C:\\" + name;
    support::SetAttributes(rt, path, platform::kAttrReadOnly | platform::kAttrHidden);
    const FileState before = StateOf(name);
    rt.stopCode = c.stopCode;
    for (platform::KeyCode k : c.poll) tm.TypeAhead(k);
    for (platform::KeyCode k : c.answer) tm.Type({k});
    // The poll keys are queued ahead of the run and the answer keys go to the question. Esc asks a
    // question, and the second button or a nonzero stopCode stops the run with kSumsDiffer. F10
    // stops at once, and any other waiting key is dropped.
    screens.clear();
    RecordScreens();

    EXPECT_EQ(c.result, RestoreFile(ui, "C:\\S.CBF", path, *info));
    // All cases share C:\S.CBF; a stopped run must leave no output even when an earlier case
    // created one.
    EXPECT_EQ(c.result == kRestored, Exists("S.CBF"));
    if (c.result == kRestored) {
      EXPECT_EQ(com, Get("S.CBF"));
    }
    EXPECT_EQ(before, StateOf(name)) << "the infected file is back as it was";
    // Every window the run opened, including the wait window and the question, is closed again.
    EXPECT_TRUE(ui.windows.empty());
    if (!c.answer.empty()) {
      // The wait window stands behind the question.
      const auto shows = [&](std::string_view text) {
        return std::any_of(screens.begin(), screens.end(), [&](const std::string& screen) {
          return screen.find(text) != std::string::npos;
        });
      };
      // The texts are matched in CP866, the encoding the screen rows hold.
      EXPECT_TRUE(shows(CP866("Восстанавливается файл:").view()));
      EXPECT_TRUE(shows(path));
    }
    // The attributes are cleared so the next case starts from a plain file.
    support::SetAttributes(rt, path, 0);
  }
}

TEST_F(SlackTest, HeadFoundInItsOwnPlaceEndsAtOnce) {
  tables::RestoreInfo* info = Capture("O.COM", com);
  Bytes changed = com;
  changed[2000] ^= 1;
  Put("O.COM", changed);
  // Were the byte-by-byte loop entered, this Esc would ask a question that
  // no key answers.
  tm.TypeAhead(keys::kEsc);
  EXPECT_EQ(kSumsDiffer, RestoreFile(ui, "C:\\O.CBF", "C:\\O.COM", *info));
  EXPECT_EQ(changed, Get("O.COM"));
  EXPECT_EQ(keys::kEsc, tm.machine().ReadKey());
}

// Even with the same kind of infection, a 70000-byte file gets no slack repair; the infected file
// stays untouched and no output is made.
TEST_F(SlackTest, DoesNotApplyToFilesOfClusterSizeBeyondTheLimit) {
  const Bytes big = Com(70000, 0x0400, 31);
  tables::RestoreInfo* info = Capture("BIG.COM", big);
  const Bytes bigInfected = OverwriteHead(big, 100, 5000, 0, 300, 32);
  Put("BIG.COM", bigInfected);
  tm.TypeAhead(keys::kEsc);
  EXPECT_EQ(kSumsDiffer, RestoreFile(ui, "C:\\BIG.CBF", "C:\\BIG.COM", *info));
  EXPECT_EQ(bigInfected, Get("BIG.COM"));
  EXPECT_FALSE(Exists("BIG.CBF"));
}

TEST_F(SlackTest, NoMemoryForTheFileIsAnInternalError) {
  tables::RestoreInfo* info = Capture("M.COM", com);
  Put("M.COM", infected);
  const Bytes before = Get("M.COM");
  // Only 1000 more heap bytes are allowed, fewer than the 8394-byte infected file needs. The run
  // fails as kInternalError with no message shown.
  tm.machine().heap().SetLimit(tm.machine().heap().InUse() + 1000);
  shown.clear();
  EXPECT_EQ(kInternalError, RestoreFile(ui, "C:\\M.CBF", "C:\\M.COM", *info));
  EXPECT_EQ(std::vector<int16_t>{}, shown);
  EXPECT_EQ(before, Get("M.COM"));
  EXPECT_FALSE(Exists("M.CBF"));
}

}  // namespace
}  // namespace ravex::restore::testing
