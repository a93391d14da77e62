#include "ui/hook_actions.h"

#include "ui/screen.h"
#include "ui/status_line.h"

namespace ravex::ui {

// Both actions capture ui by reference and call ShowClock or Beep on it.
support::HookActions InterfaceHookActions(Ui& ui) {
  support::HookActions actions;
  actions.showClock = [&ui] { ShowClock(ui); };
  actions.beep = [&ui] { Beep(ui); };
  return actions;
}

}  // namespace ravex::ui
