#include "ui/status_line.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "ui/resource_ids.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/shorten_path.h"

namespace ravex::ui {

namespace {

constexpr uint8_t kSeparator = 0xB3;  // │
constexpr int16_t kSeparatorColumns[] = {5, 13, 63, 70};
constexpr int16_t kHelpReminderColumn = 6;
constexpr int16_t kHelpReminderWidth = 7;
constexpr int16_t kDriveColumn = 2;
constexpr int16_t kDriveWidth = 3;
constexpr int16_t kFreeMemoryWidth = 5;
constexpr int16_t kClockWidth = 8;
constexpr uint32_t kLowMemoryBytes = 10000;
// "%3iK" in five cells: four digits at most.
constexpr uint32_t kLargestKilobytes = 9999;

// Ticks since midnight to seconds: 18.2065 ticks a second is 7319 / 402.
constexpr uint32_t kSecondsPerTickNumerator = 402;
constexpr uint32_t kSecondsPerTickDenominator = 7319;

uint32_t Now(Ui& ui) {
  return ui.machine.Ticks();
}

// The hold of the first hint: true when the field must be left alone now.
bool HeldBack(Ui& ui, uint32_t now) {
  const uint32_t since = now - ui.hintHold;
  if (since > 0 && since <= kHintHoldTicks) return true;
  if (since == 0) ui.hintHold = now - 1;
  return false;
}

// A "~" centres the rest of the text in the field.  The merge shows its hint
// for every record, so the cells are laid out in place.
using HintField = std::array<char, static_cast<std::size_t>(kHintWidth)>;
std::string_view HintCells(const char* text, HintField& cells) {
  if (text == nullptr || text[0] != '~') return text ? text : "";
  const auto length = static_cast<int>(std::strlen(text));  // with the "~"
  cells.fill(' ');
  const int offset = std::max((kHintWidth - length) / 2, 0);
  const auto at = static_cast<std::size_t>(offset);
  const std::string_view rest = std::string_view(text + 1).substr(0, cells.size() - at);
  std::memcpy(cells.data() + at, rest.data(), rest.size());
  return {cells.data(), cells.size()};
}

// A name as wide as the field or wider keeps its drive and file name.  A name
// that cannot be shortened shows its end, where the file name is.
std::string FieldName(std::string_view name) {
  if (name.size() < static_cast<std::size_t>(kHintWidth)) return std::string(name);
  if (auto shortened = ShortenPath(name, kHintWidth)) return *shortened;
  return std::string(name.substr(name.size() - kHintWidth));
}

void PrintHintField(Ui& ui, std::string_view text, int16_t colour) {
  PrintAt(ui, text, kHintColumn, kStatusRow, kHintWidth, ui.Colour(colour));
}

}  // namespace

void DrawStatusLine(Ui& ui) {
  const uint8_t attr = ui.Colour(kPaletteStatus);
  PrintAt(ui, "", 1, kStatusRow, kScreenColumns, attr);
  for (int16_t column : kSeparatorColumns) PutChar(ui, column, kStatusRow, kSeparator, attr);
  PrintAt(ui, GetString(kStringHelpReminder), kHelpReminderColumn, kStatusRow, kHelpReminderWidth,
          attr);
  ShowHint(ui, kHintNotice);
}

void ShowDrive(Ui& ui, char letter) {
  const char text[] = {letter, ':', '\0'};
  PrintAt(ui, text, kDriveColumn, kStatusRow, kDriveWidth, ui.Colour(kPaletteStatus));
}

void ShowFreeMemory(Ui& ui) {
  const uint32_t free = ui.machine.heap().FreeBytes();
  // Without a budget, or with a large one, the field shows what it can hold.
  const uint32_t kilobytes = std::min(free / 1000, kLargestKilobytes);
  char text[8];
  std::snprintf(text, sizeof text, "%3uK", static_cast<unsigned>(kilobytes));
  const int16_t colour = free >= kLowMemoryBytes ? kPaletteStatus : kPaletteStatusWarning;
  PrintAt(ui, text, kFreeMemoryColumn, kStatusRow, kFreeMemoryWidth, ui.Colour(colour));
}

// Runs inside the timer tick: it writes only the clock's eight cells.
void ShowClock(Ui& ui) {
  const uint32_t ticks = Now(ui);
  const uint32_t seconds = ticks * kSecondsPerTickNumerator / kSecondsPerTickDenominator;
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(seconds / 3600 % 100),
                static_cast<unsigned>(seconds % 3600 / 60), static_cast<unsigned>(seconds % 60));
  PrintAt(ui, text, kClockColumn, kStatusRow, kClockWidth, ui.Colour(kPaletteStatus));
}

void ShowHint(Ui& ui, int16_t hint) {
  const HintEntry* entry = GetHint(hint);
  if (entry == nullptr) return;
  const uint32_t now = Now(ui);
  if (ui.hintHold == 0) ui.hintHold = now;
  if (ui.hintHold != kNoHintHold && HeldBack(ui, now)) return;
  HintField cells;
  PrintHintField(ui, HintCells(GetString(entry->string), cells), entry->colour);
}

void ShowProgressName(Ui& ui, std::string_view name) {
  if (HeldBack(ui, Now(ui))) return;
  PrintHintField(ui, FieldName(name), kPaletteStatus);
}

void ShowWarningName(Ui& ui, std::string_view name) {
  ui.hintHold = kNoHintHold;
  PrintHintField(ui, FieldName(name), kPaletteStatusWarning);
}

}  // namespace ravex::ui
