// The conditions of restoration mode on machines set up every way they can
// fail, with the user's answer to each message.
#include "driver/preconditions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/testing/test_machine.h"
#include "support/runtime.h"

namespace ravex::driver {
namespace {

using platform::testing::TestMachine;
using platform::testing::TestMachineOptions;

// kRebooted is the MachineExit status that a reboot carries. kEnter and kEsc are the answers the
// stubbed showMessage returns.
constexpr int kRebooted = 100;
constexpr int kEnter = 1;
constexpr int kEsc = 0;

// One machine arrangement with its expected outcome. Drive C is always present, and A is added
// only when floppy is set, with protectedFloppy as its write protection.
struct MachineSetup {
  const char* what;
  std::string path;
  bool floppy = true;  // A: mounted
  bool protectedFloppy = true;
  platform::DosVersion version{7, 10};
  char bootDrive = 'A';
  int answer = kEsc;
  int outcome = 0;  // 0 or -1 from the check, kRebooted when it rebooted
  std::vector<int16_t> messages;
};

// What one check produced, together with the floppy's boot sector file as it was before and after
// the check.
struct CheckRun {
  int outcome = 0;
  std::vector<int16_t> shown;
  std::vector<uint8_t> bootSectorBefore;
  std::vector<uint8_t> bootSectorAfter;
};

// Returns the whole file as bytes, or an empty vector when the file cannot be opened.
std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives every message the case's answer and records its id. A patterned 512-byte BOOTSECT.BIN goes
// on the floppy so the test can prove the check does not change it. A MachineExit thrown by the
// check becomes the outcome.
CheckRun Check(const MachineSetup& s) {
  TestMachineOptions options;
  options.drives = {{'C', "", false}};
  if (s.floppy) options.drives.push_back({'A', "", s.protectedFloppy});
  options.version = s.version;
  options.bootDrive = s.bootDrive;
  TestMachine tm(options);
  support::Runtime rt(tm.machine());
  CheckRun run;
  rt.showMessage = [&](int16_t id) {
    run.shown.push_back(id);
    return static_cast<int16_t>(s.answer);
  };
  std::filesystem::path sector;
  if (s.floppy) {
    sector = tm.HostDir('A') / "BOOTSECT.BIN";
    std::vector<uint8_t> bytes(512);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    std::ofstream(sector, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 512);
    run.bootSectorBefore = bytes;
  }
  try {
    run.outcome = CheckRestorationPreconditions(rt, s.path);
  } catch (const platform::MachineExit& e) {
    // Any other exit status becomes -100, which matches no expected outcome.
    run.outcome = e.status == kRebooted ? kRebooted : -100;
  }
  if (s.floppy) run.bootSectorAfter = ReadAll(sector);
  return run;
}

// Each case shows that Esc after a message makes the check return -1 and Enter reboots. A missing
// floppy returns -1 even on Enter. DOS 3.30 booted from C: shows no message at all.
TEST(PreconditionsTest, EachFailedConditionIsExplainedAndOffersAReboot) {
  const MachineSetup cases[] = {
      {"all hold", "A:\\RAVEXCM.EXE", true, true, {7, 10}, 'A', kEsc, 0, {}},
      {"path in lower case", "a:\\ravexcm.exe", true, true, {7, 10}, 'A', kEsc, 0, {}},
      {"DOS 3.30 booted from the hard disk: not asked",
       "A:\\CURE.EXE",
       true,
       true,
       {3, 30},
       'C',
       kEsc,
       0,
       {}},
      {"started from B:", "B:\\CURE.EXE", true, true, {7, 10}, 'A', kEsc, -1, {312}},
      {"started from B:, Enter",
       "B:\\CURE.EXE",
       true,
       true,
       {7, 10},
       'A',
       kEnter,
       kRebooted,
       {312}},
      {"no drive in the path: the current one",
       "CURE.EXE",
       true,
       true,
       {7, 10},
       'A',
       kEsc,
       -1,
       {312}},
      {"floppy accepts writes", "A:\\CURE.EXE", true, false, {7, 10}, 'A', kEsc, -1, {313}},
      {"floppy accepts writes, Enter",
       "A:\\CURE.EXE",
       true,
       false,
       {7, 10},
       'A',
       kEnter,
       kRebooted,
       {313}},
      {"no floppy", "A:\\CURE.EXE", false, true, {7, 10}, 'A', kEnter, -1, {307}},
      {"DOS 4.0 booted from C:", "A:\\CURE.EXE", true, true, {4, 0}, 'C', kEsc, -1, {305}},
      {"DOS 7.10 booted from C:, Enter",
       "A:\\CURE.EXE",
       true,
       true,
       {7, 10},
       'C',
       kEnter,
       kRebooted,
       {305}},
  };
  for (const MachineSetup& c : cases) {
    SCOPED_TRACE(c.what);
    const CheckRun run = Check(c);
    EXPECT_EQ(c.outcome, run.outcome);
    EXPECT_EQ(c.messages, run.shown);
    // Without a floppy both vectors are empty, so this also holds there.
    EXPECT_EQ(run.bootSectorBefore, run.bootSectorAfter) << "the boot sector stays as it was";
  }
}

// The write test asks the floppy without leaving anything behind, even when
// its boot sector has no file of its own.
TEST(PreconditionsTest, TheWriteTestLeavesNothingOnTheFloppy) {
  // A writable floppy with no boot sector file must fail with message 313 and still leave A's host
  // directory empty.
  TestMachineOptions options;
  options.drives = {{'C', "", false}, {'A', "", false}};
  options.bootDrive = 'A';
  TestMachine tm(options);
  support::Runtime rt(tm.machine());
  std::vector<int16_t> shown;
  rt.showMessage = [&](int16_t id) {
    shown.push_back(id);
    return int16_t{0};
  };
  EXPECT_EQ(-1, CheckRestorationPreconditions(rt, "A:\\RAVEXCM.EXE"));
  EXPECT_EQ(std::vector<int16_t>{313}, shown);
  EXPECT_TRUE(std::filesystem::is_empty(tm.HostDir('A')));
}

// D gives 3, so the number counts from A as 0. A path without a drive gets the DOS current drive.
TEST(PreconditionsTest, DriveOfPathUpperCasesInPlace) {
  TestMachine tm;
  support::Runtime rt(tm.machine());
  std::string path = "d:\\dir\\x.exe";
  EXPECT_EQ(3, DriveOfPath(rt, path));
  EXPECT_EQ("D:\\DIR\\X.EXE", path);
  std::string bare = "x.exe";
  EXPECT_EQ(tm.machine().dos().CurrentDrive(), DriveOfPath(rt, bare));
}

// The 4000 patterned bytes at the linear start of video memory (segment times 16) must survive the
// reboot. BDA word 0x72 must hold 0x1234, the value that marks the memory test as skipped.
TEST(PreconditionsTest, RebootLeavesTheScreenAndSkipsTheMemoryTest) {
  TestMachine tm;
  platform::Machine& m = tm.machine();
  const uint32_t video = uint32_t{m.video().VideoSegment()} << 4;
  for (uint32_t i = 0; i < 4000; ++i) m.memory().SetByte(video + i, static_cast<uint8_t>(i * 3));
  int status = 0;
  try {
    Reboot(m);
  } catch (const platform::MachineExit& e) {
    status = e.status;
  }
  EXPECT_EQ(kRebooted, status);
  EXPECT_EQ(0x1234, m.memory().BdaWord(0x72));
  for (uint32_t i = 0; i < 4000; ++i)
    ASSERT_EQ(static_cast<uint8_t>(i * 3), m.memory().Byte(video + i)) << i;
}

}  // namespace
}  // namespace ravex::driver
