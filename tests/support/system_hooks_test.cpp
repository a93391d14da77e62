/*
 * These tests cover the system hooks. Installing them replaces the Ctrl-Break, Ctrl-C and
 * timer-tick vectors and turns DOS break checking off. The break handlers only call the beep
 * action and do not chain. The tick handler counts every tick, calls the clock action every 20th
 * tick and passes each tick on to the previous handler. RestoreSystemHooks puts the vectors and
 * break checking back, a second call changes nothing, and the destructor restores as well. The
 * upcase tests save, neutralise and restore the first 128 entries of DOS's upcase table, when DOS
 * offers one.
 */
#include "support/system_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/dos_tables.h"
#include "platform/testing/test_machine.h"

namespace ravex::support {
namespace {

using platform::testing::TestMachine;
using platform::testing::TestMachineOptions;

// These count the calls of the two actions the hooks are given.
struct Counts {
  int clock = 0;
  int beep = 0;
};

// Going by the counts the tests expect, the first action is the clock and the second the beep.
// Both capture c by reference, so c must outlive the hooks.
HookActions Counting(Counts& c) {
  return {[&c] { ++c.clock; }, [&c] { ++c.beep; }};
}

// Moves the clock on by n ticks and lets the machine deliver them (it
// delivers at most a few dozen per safe point, like a stalled PC).
void PassTicks(TestMachine& tm, uint32_t n) {
  // Ticks already pending are delivered before counting starts. Each loop pass then adds one tick
  // and delivers it, so the handler sees exactly n ticks.
  tm.machine().Ticks();
  for (uint32_t i = 0; i < n; ++i) {
    ++tm.clock().ticks;
    tm.machine().Ticks();
  }
}

TEST(SystemHooksTest, InstallAndRestoreTheVectorsAndBreakChecking) {
  TestMachine tm;
  platform::Machine& m = tm.machine();
  std::vector<std::string> calls;
  m.SetVector(platform::kVectorCtrlBreak, [&] { calls.push_back("old break"); });
  m.SetVector(platform::kVectorTimerTick, [&] { calls.push_back("old tick"); });
  m.SetVector(platform::kVectorCtrlC, [&] { calls.push_back("old ctrl-c"); });
  m.dos().SetBreakChecking(true);
  Counts counts;
  {
    SystemHooks hooks(m);
    InstallSystemHooks(hooks, Counting(counts));
    EXPECT_FALSE(m.dos().BreakChecking());
    m.GetVector(platform::kVectorCtrlBreak)();
    m.GetVector(platform::kVectorCtrlC)();
    EXPECT_EQ(counts.beep, 2);
    EXPECT_TRUE(calls.empty()) << "break handlers do not chain";
    // After the restore each old handler runs again, and the beep count stays at 2.
    RestoreSystemHooks(hooks);
    EXPECT_TRUE(m.dos().BreakChecking());
    m.GetVector(platform::kVectorCtrlBreak)();
    m.GetVector(platform::kVectorTimerTick)();
    m.GetVector(platform::kVectorCtrlC)();
    EXPECT_EQ(calls, (std::vector<std::string>{"old break", "old tick", "old ctrl-c"}));
    EXPECT_EQ(counts.beep, 2);
    RestoreSystemHooks(hooks);  // a second restore changes nothing
    EXPECT_TRUE(m.dos().BreakChecking());
  }
}

// The clock action runs on ticks 20, 40 and 60: 19 ticks give 0 calls, 20 give 1 and 65 give 3.
// After the restore, 40 more ticks reach only the previous handler (65 + 40 = 105), while
// TickCounter stays at 65.
TEST(SystemHooksTest, TickCountsShowsTheClockEvery20thAndChains) {
  TestMachine tm;
  int previous = 0;
  tm.machine().SetVector(platform::kVectorTimerTick, [&] { ++previous; });
  Counts counts;
  SystemHooks hooks(tm.machine());
  InstallSystemHooks(hooks, Counting(counts));
  PassTicks(tm, 19);
  EXPECT_EQ(hooks.TickCounter(), 19u);
  EXPECT_EQ(counts.clock, 0);
  PassTicks(tm, 1);
  EXPECT_EQ(counts.clock, 1);
  PassTicks(tm, 45);
  EXPECT_EQ(hooks.TickCounter(), 65u);
  EXPECT_EQ(counts.clock, 3);
  EXPECT_EQ(previous, 65) << "every tick goes on to the previous handler";
  RestoreSystemHooks(hooks);
  PassTicks(tm, 40);
  EXPECT_EQ(hooks.TickCounter(), 65u);
  EXPECT_EQ(counts.clock, 3);
  EXPECT_EQ(previous, 105);
}

// Breaks are queued and handled at the next safe point, which CheckKey provides. They beep once
// each and leave no key behind.
TEST(SystemHooksTest, BreaksFromTheKeyboardOnlyBeep) {
  TestMachine tm;
  Counts counts;
  SystemHooks hooks(tm.machine());
  InstallSystemHooks(hooks, Counting(counts));
  tm.machine().RaiseBreak();
  tm.machine().RaiseBreak();
  EXPECT_EQ(counts.beep, 0) << "delivered at the next safe point";
  EXPECT_FALSE(tm.machine().CheckKey().has_value());
  EXPECT_EQ(counts.beep, 2);
  EXPECT_EQ(counts.clock, 0);
}

// Leaving the scope runs the destructor, which restores the vectors. Later ticks then go only to
// the old handler, and the break reaches neither action.
TEST(SystemHooksTest, GoingAwayRestoresTheVectors) {
  TestMachine tm;
  int previous = 0;
  tm.machine().SetVector(platform::kVectorTimerTick, [&] { ++previous; });
  Counts counts;
  {
    SystemHooks hooks(tm.machine());
    InstallSystemHooks(hooks, Counting(counts));
  }
  PassTicks(tm, 20);
  tm.machine().RaiseBreak();
  tm.machine().Ticks();
  EXPECT_EQ(previous, 20);
  EXPECT_EQ(counts.clock, 0);
  EXPECT_EQ(counts.beep, 0);
}

// The linear address of the table that DOS reports; the tests below read its entries relative to
// it.
uint32_t UpcaseBase(TestMachine& tm) {
  return tm.machine().dos().UpcaseTable()->Linear();
}

// The table starts with a 2-byte length word, so entry i is at base + 2 + i and covers character
// 0x80 + i.
std::string Entries(TestMachine& tm, uint32_t base, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i)
    s.push_back(static_cast<char>(tm.machine().memory().Byte(base + 2 + static_cast<uint32_t>(i))));
  return s;
}

std::string FoundName(TestMachine& tm) {
  platform::FindState state;
  platform::FindData found;
  if (tm.machine().dos().FindFirst("C:\\*.TXT", 0, state, found) != 0) return "";
  return found.name;
}

// The found name follows whichever table is current: the default table maps 0xA0 0xA1 to 0x80
// 0x81, and the neutral one leaves them as they are.
TEST(SystemHooksTest, NeutralTableLeavesCyrillicNamesAlone) {
  TestMachine tm;
  int16_t handle = -1;
  ASSERT_EQ(tm.machine().dos().Create("C:\\\xA0\xA1.TXT", 0, handle), 0);  // "аб.TXT"
  tm.machine().dos().Close(handle);
  const uint32_t base = UpcaseBase(tm);
  const std::string original = Entries(tm, base, 128);
  EXPECT_EQ(FoundName(tm), "\x80\x81.TXT");

  SystemHooks hooks(tm.machine());
  SaveUpcaseTable(hooks);
  NeutraliseUpcaseTable(hooks);
  std::string identity;
  // A neutral table maps each character 0x80 + i to itself.
  for (int i = 0; i < 128; ++i) identity.push_back(static_cast<char>(0x80 + i));
  EXPECT_EQ(Entries(tm, base, 128), identity);
  EXPECT_EQ(FoundName(tm), "\xA0\xA1.TXT");

  RestoreUpcaseTable(hooks);
  EXPECT_EQ(Entries(tm, base, 128), original);
  EXPECT_EQ(FoundName(tm), "\x80\x81.TXT");
}

// The length word is set to 200 and entries 128..199 to 0x55. Neutralise and restore touch only
// entries 0..127, so the last neutral entry is 0xFF and the 0x55 bytes survive both.
TEST(SystemHooksTest, LongerTablesAreHandledInTheirFirst128Entries) {
  TestMachine tm;
  const uint32_t base = UpcaseBase(tm);
  platform::Memory& memory = tm.machine().memory();
  memory.SetWord(base, 200);
  for (uint32_t i = 128; i < 200; ++i) memory.SetByte(base + 2 + i, 0x55);
  const std::string original = Entries(tm, base, 128);
  SystemHooks hooks(tm.machine());
  SaveUpcaseTable(hooks);
  NeutraliseUpcaseTable(hooks);
  EXPECT_EQ(static_cast<uint8_t>(Entries(tm, base, 128).back()), 0xFF);
  EXPECT_EQ(Entries(tm, base + 128, 72), std::string(72, '\x55'));
  RestoreUpcaseTable(hooks);
  EXPECT_EQ(Entries(tm, base, 128), original);
  EXPECT_EQ(Entries(tm, base + 128, 72), std::string(72, '\x55'));
}

// On this DOS version the emulated DOS offers no upcase table. Save, neutralise and restore all
// leave the table at its fixed address unchanged.
TEST(SystemHooksTest, WithoutTheUpcaseCallNothingChanges) {
  TestMachineOptions options;
  options.version = {3, 20};
  TestMachine tm(options);
  ASSERT_FALSE(tm.machine().dos().UpcaseTable());
  // DOS keeps its own table where it always does; the program cannot reach it.
  const uint32_t base = platform::host::kUpcaseTableAddress.Linear();
  const std::string before = Entries(tm, base, 128);
  SystemHooks hooks(tm.machine());
  SaveUpcaseTable(hooks);
  NeutraliseUpcaseTable(hooks);
  EXPECT_EQ(Entries(tm, base, 128), before);
  RestoreUpcaseTable(hooks);
  EXPECT_EQ(Entries(tm, base, 128), before);
}

}  // namespace
}  // namespace ravex::support
