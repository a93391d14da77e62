// The system hooks with the interface's own actions: the status-line clock
// and the warning beep.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/system_hooks.h"
#include "ui/choice.h"
#include "ui/hook_actions.h"
#include "ui/message_box.h"
#include "ui/status_line.h"
#include "ui_fixture.h"

namespace ravex::ui {
namespace {

namespace keys = platform::keys;
using testing::UiFixture;

TEST(InterfaceHooksTest, ClockRunsWhileABoxWaits) {
  UiFixture f;
  f.tm.clock().ticks = 857689;  // 13:05:09
  DrawStatusLine(f.ui);
  ShowClock(f.ui);
  // Every key wait lets one tick pass (the recorder is the previous tick
  // handler, so the hook chains to it).
  f.RecordShots();
  support::SystemHooks hooks(f.machine());
  support::InstallSystemHooks(hooks, InterfaceHookActions(f.ui));
  for (int i = 0; i < 61; ++i) f.tm.Type({keys::kRight});
  f.tm.Type({keys::kEnter});
  EXPECT_EQ(ShowChoice(f.ui, kChoiceInterrupt), 2);
  ASSERT_EQ(f.shots.size(), 62u);
  std::vector<std::string> times;
  for (const testing::Shot& s : f.shots) {
    const std::string t = s.Text(72, 25, 8);
    if (times.empty() || times.back() != t) times.push_back(t);
    EXPECT_EQ(s.Attr(72, 25), 0x30);
  }
  // Three clock updates at ticks 20, 40 and 60 of the wait, about a second apart.
  EXPECT_EQ(times, (std::vector<std::string>{"13:05:09", "13:05:10", "13:05:11", "13:05:12"}));
  EXPECT_EQ(hooks.TickCounter(), 62u);
}

TEST(InterfaceHooksTest, CtrlBreakDuringABoxOnlyBeeps) {
  UiFixture f;
  support::SystemHooks hooks(f.machine());
  support::InstallSystemHooks(hooks, InterfaceHookActions(f.ui));
  f.machine().RaiseBreak();
  f.tm.Type({keys::kEnter});
  EXPECT_EQ(ShowMessage(f.ui, 18), 1);
  // The box's own beep, then the break's at the key wait.
  EXPECT_EQ(f.tm.speaker().tones, (std::vector<uint16_t>{500, 1500, 0, 500, 1500, 0}));
  EXPECT_EQ(f.rt.stopCode, 0);
  EXPECT_TRUE(f.ui.windows.empty());
}

}  // namespace
}  // namespace ravex::ui
