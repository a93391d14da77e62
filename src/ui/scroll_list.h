// The list engine behind the restoration lists: a window of rows over a
// longer list, a highlight moved by step keys and a run ended by exit keys.
// The owner supplies the drawing of a row and what the keys mean besides
// moving; the engine keeps no state of its own, so a list run again resumes
// where the descriptor says it stopped.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/devices.h"
#include "ui/ui.h"

namespace ravex::ui {

struct StepKey {
  platform::KeyCode key;
  int16_t step;
};

inline constexpr int16_t kKeepCurrent = -1;
inline constexpr int16_t kBackToEntry = -2;

struct ExitKey {
  platform::KeyCode key;
  int16_t target;  // kKeepCurrent, kBackToEntry, or an item index
  int16_t result;
};

// Draw modes.
inline constexpr int16_t kDrawEmpty = 0;
inline constexpr int16_t kDrawNormal = 1;
inline constexpr int16_t kDrawUnselectable = 2;
inline constexpr int16_t kDrawHighlight = 3;
inline constexpr int16_t kDrawLeft = 4;
inline constexpr int16_t kDrawFinal = 5;

// Engine states while one key is handled.
inline constexpr int16_t kStateNone = 0;
inline constexpr int16_t kStateStepped = 1;
inline constexpr int16_t kStateExit = 2;

struct ListView {
  void* items = nullptr;
  const int16_t* selectable = nullptr;  // null: every item may be highlighted
  int16_t count = 0;
  int16_t rows = 0;
  int16_t current = 0;
  int16_t top = 0;
  void* ownerState = nullptr;
  const uint8_t* colours = nullptr;
  int16_t state = kStateNone;
  int16_t redraw = 0;
  const StepKey* stepKeys = nullptr;
  int16_t stepKeyCount = 0;
  const ExitKey* exitKeys = nullptr;
  int16_t exitKeyCount = 0;
  std::function<void(platform::KeyCode, ListView&)> keyHook;
  std::function<void(int16_t row, int16_t index, int16_t mode, ListView&)> drawHook;
};

// The result code of the exit key that ended the run, or 0 when no item may
// take the highlight.
platform::KeyCode RunList(Ui& ui, ListView& list);

// Exposed for the owners' key hooks: whether key is the entry's key.
bool KeyMatches(platform::KeyCode entry, platform::KeyCode key);

}  // namespace ravex::ui
