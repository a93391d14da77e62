#include "ui/critical_error.h"

#include <array>
#include <cstring>

#include "ui/message_box.h"
#include "ui/resource_ids.h"
#include "ui/resources.h"

namespace ravex::ui {

namespace {

using platform::CriticalAnswer;

constexpr int16_t kBoxColumn = 15;
constexpr int16_t kBoxRow = 8;
constexpr int16_t kBoxWidth = 50;
constexpr int kAnswerRetry = 1;
constexpr int kAnswerIgnore = 3;
// Codes past the table have no text of their own; DOS calls them all
// general failures.
constexpr int16_t kGeneralFailureText = 12;

// The box runs inside the interrupt: its title is built in place.
using Title = std::array<char, 32>;

Title TitleFor(uint8_t flags, uint8_t drive) {
  Title title{};
  if (flags & platform::kCritNotDisk) {
    std::strncpy(title.data(), DeviceErrorTitle(), title.size() - 1);
  } else {
    std::strncpy(title.data(), DiskErrorTitle(), title.size() - 1);
    title[kDiskErrorLetterAt] = static_cast<char>('A' + drive);
  }
  return title;
}

const char* ErrorText(uint8_t code) {
  const char* text = GetCriticalErrorText(code);
  return text ? text : GetCriticalErrorText(kGeneralFailureText);
}

}  // namespace

CriticalAnswer CriticalErrorHandler(Ui& ui, uint8_t code, uint8_t flags, uint8_t drive) {
  if (flags & platform::kCritAllowRetry) {
    // Four retries in a row go unasked, even when they belong to separate
    // requests: a drive that needs a moment usually comes back by itself.
    if (ui.silentRetries++ < kSilentRetries) return CriticalAnswer::kRetry;
  }
  ui.silentRetries = 0;

  const Title title = TitleFor(flags, drive);
  const char* const lines[] = {ErrorText(code)};
  ButtonBox box;
  box.buttons = CriticalErrorButtons();
  box.buttonCount = (flags & platform::kCritAllowIgnore) ? kCriticalErrorButtonCount
                                                         : kCriticalErrorButtonCount - 1;
  box.title = title.data();
  box.x = kBoxColumn;
  box.y = kBoxRow;
  box.width = kBoxWidth;
  box.lines = lines;
  box.lineCount = 1;
  box.boxAttr = ui.Colour(kPaletteAlert);
  box.normalAttr = ui.Colour(kPaletteAlertText);
  box.selectedAttr = ui.Colour(kPaletteInverse);
  box.shadow = 1;
  const int answer = RunEmergencyBox(ui, box);
  if (answer == kAnswerRetry) return CriticalAnswer::kRetry;
  if (answer == kAnswerIgnore) return CriticalAnswer::kIgnore;
  return CriticalAnswer::kFail;
}

void InstallCriticalErrorHandler(Ui& ui) {
  ui.machine.dos().SetCriticalErrorHandler([&ui](uint8_t code, uint8_t flags, uint8_t drive) {
    return CriticalErrorHandler(ui, code, flags, drive);
  });
  ui.criticalHandlerInstalled = true;
}

void RemoveCriticalErrorHandler(Ui& ui) {
  if (!ui.criticalHandlerInstalled) return;
  ui.machine.dos().SetCriticalErrorHandler(nullptr);
  ui.criticalHandlerInstalled = false;
}

}  // namespace ravex::ui
