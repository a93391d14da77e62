/*
 * Shows a help screen in a shadowed window centred on the screen and no higher than row 3. The
 * window shows the help title, a key reminder and the screen's lines. It then waits for one key
 * and closes the window.
 */
#include "ui/help.h"

#include <algorithm>
#include <cstring>

#include "ui/resource_ids.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace ravex::ui {

namespace {

constexpr int kHelpTopRow = 3;

// The lists have their own help with F10 meaning only "close".
bool F10EndsProgram(int16_t screen) {
  return screen != kHelpSelectionList && screen != kHelpResultsList;
}

}  // namespace

void ShowHelp(Ui& ui, int16_t screen) {
  const HelpScreen* help = GetHelpScreen(screen);
  if (help == nullptr) return;
  const int16_t n = help->lineCount;
  const int16_t w = help->width;
  const auto x = static_cast<int16_t>((kScreenColumns - w) / 2);
  const auto y = static_cast<int16_t>(std::max((kScreenRows - n) / 2 - 2, kHelpTopRow));
  const auto frameWidth = static_cast<int16_t>(w + 1);
  if (OpenWindow(ui, x, y, frameWidth, n, 1) != 0) return;

  const uint8_t attr = ui.Colour(kPaletteInverse);
  DrawFrame(ui, x, y, frameWidth, n, 1, HelpTitle(), attr);
  const char* reminder = HelpKeyReminder();
  const auto reminderLength = static_cast<int16_t>(std::strlen(reminder));
  // The reminder ends at column x + w on row y + n + 1, the border below the n lines.
  PrintAt(ui, reminder, static_cast<int16_t>(x + w - reminderLength),
          static_cast<int16_t>(y + n + 1), reminderLength, attr);
  DrawLines(ui, x, y, frameWidth, help->lines, n, attr);

  // The key is tested first and then taken with ReadKey, so it is consumed whether or not it was
  // F10.
  if (ui.machine.WaitKey() == platform::keys::kF10 && F10EndsProgram(screen))
    ui.rt.stopCode = support::kStopProgram;
  ui.machine.ReadKey();
  CloseWindow(ui);
}

}  // namespace ravex::ui
