// The DOS critical-error handler: a few silent retries, then a box asking
// Retry, Abort or Ignore that needs neither heap nor DOS.
#pragma once

#include <cstdint>

#include "platform/dos.h"
#include "ui/ui.h"

namespace ravex::ui {

// Critical errors retried without a word before the box is shown.
inline constexpr uint8_t kSilentRetries = 4;

// Answers one critical error: code (low byte of DI), flags (AH) and drive
// (AL, 0 = A:) as DOS passes them.  Abort and Esc make the request fail.
platform::CriticalAnswer CriticalErrorHandler(Ui& ui, uint8_t code, uint8_t flags, uint8_t drive);

// Makes CriticalErrorHandler DOS's critical-error handler for as long as ui
// lives (or until RemoveCriticalErrorHandler).
void InstallCriticalErrorHandler(Ui& ui);
void RemoveCriticalErrorHandler(Ui& ui);

}  // namespace ravex::ui
