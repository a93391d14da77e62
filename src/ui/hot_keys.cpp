#include "ui/hot_keys.h"

#include "ui/choice.h"
#include "ui/help.h"

namespace ravex::ui {

namespace keys = platform::keys;

namespace {

int16_t AskInterruption(Ui& ui) {
  switch (ShowChoice(ui, kChoiceInterrupt)) {
    case kChoiceInterruptThisDisk:
      ui.rt.stopCode = support::kStopDisk;
      return kHotKeyStop;
    case kChoiceInterruptAllDisks:
      ui.rt.stopCode = support::kStopProgram;
      return kHotKeyStop;
    default:
      // "No", Esc, or a hot key inside the question (F10 there has already
      // set StopCode; the caller sees it when it next looks).
      return 0;
  }
}

}  // namespace

int16_t HandleHotKey(Ui& ui, platform::KeyCode key) {
  switch (key) {
    case keys::kEsc:
      return AskInterruption(ui);
    case keys::kF1:
      ShowHelp(ui, kHelpInBoxes);
      return ui.rt.stopCode;
    case keys::kF10:
      ui.rt.stopCode = support::kStopProgram;
      return kHotKeyStop;
    default:
      return 0;
  }
}

}  // namespace ravex::ui
