// What the system hooks show: the status-line clock on the timer tick and the
// warning beep on Ctrl-Break and Ctrl-C.
#pragma once

#include "support/system_hooks.h"
#include "ui/ui.h"

namespace ravex::ui {

// The actions refer to ui, which must outlive the installed hooks.
support::HookActions InterfaceHookActions(Ui& ui);

}  // namespace ravex::ui
