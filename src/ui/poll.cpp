/*
 * Checks the keyboard without waiting during long work: it reads waiting keys until Esc, F1 or
 * F10, acts on the first of these, then empties the buffer. Only the result carries the stop
 * request; StopCode changes only where help or the question set it themselves.
 */
#include "ui/poll.h"

#include "ui/choice.h"
#include "ui/help.h"

namespace ravex::ui {

namespace {

namespace keys = platform::keys;

int16_t AskInterruption(Ui& ui) {
  switch (ShowChoice(ui, kChoiceInterrupt)) {
    case kChoiceInterruptThisDisk:
      return support::kStopDisk;
    case kChoiceInterruptAllDisks:
      return support::kStopProgram;
    // "No", Esc or a stopping hot key inside the question all mean carry on.
    default:
      return support::kStopNone;
  }
}

// Keys typed while the work went on must not act on the next question.
void DropWaitingKeys(Ui& ui) {
  while (ui.machine.CheckKey()) ui.machine.ReadKey();
}

}  // namespace

int16_t PollKeyboard(Ui& ui) {
  int16_t result = support::kStopNone;
  while (ui.machine.CheckKey()) {
    const platform::KeyCode key = ui.machine.ReadKey();
    if (key == keys::kEsc) {
      result = AskInterruption(ui);
      break;
    }
    if (key == keys::kF1) {
      ShowHelp(ui, kHelpDiskWork);
      result = ui.rt.stopCode;
      break;
    }
    if (key == keys::kF10) {
      result = support::kStopProgram;
      break;
    }
  }
  DropWaitingKeys(ui);
  return result;
}

}  // namespace ravex::ui
