// The end of a restoration: the summary box and the list of results.
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "restore/procedure.h"
#include "ui/choice.h"
#include "ui/help.h"
#include "ui/resource_ids.h"
#include "ui/resources.h"
#include "ui/resources_lists.h"
#include "ui/screen.h"
#include "ui/scroll_list.h"
#include "ui/status_line.h"
#include "ui/window.h"

namespace ravex::restore {

namespace {

namespace keys = platform::keys;

// Both the list window's height and the list's visible rows come from this one constant.
inline constexpr int16_t kResultRows = 11;
inline constexpr int16_t kNameOffset = 4;
inline constexpr int16_t kNameCells = 61;
// Right stops once the scroll reaches the longest name less this width. For example, a longest
// name of 75 allows a scroll of up to 15, and a longest name of 60 or less makes Right beep at
// once.
inline constexpr int16_t kVisibleName = 60;

// The output goes into a 96-byte buffer, and snprintf cuts off anything longer. Formats that use
// fewer than three numbers leave the extra arguments unused.
std::string Formatted(const char* format, int a, int b = 0, int c = 0) {
  char line[96];
  std::snprintf(line, sizeof line, format, a, b, c);
  return line;
}

// The state shared by the key hook and the draw hook, which reach it through lambdas that capture
// it by reference. scroll is the horizontal offset applied to every name, longest is the widest
// display name, and statusOpen tells whether the status window below the list exists.
struct Results {
  ui::Ui& ui;
  ui::RestoreCandidate** candidates;
  int16_t count;
  const std::vector<std::string>* notes;
  int16_t scroll = 0;
  int16_t longest = 0;
  bool statusOpen = false;
};

// A name no longer than the scroll shows as empty. For example, "ABC" at scroll 3 gives an empty
// view, and at scroll 1 gives "BC".
std::string_view DisplayFrom(const Results& s, const ui::RestoreCandidate& c) {
  const std::string_view name = ui::DisplayNameOf(c);
  if (name.size() <= static_cast<std::size_t>(s.scroll)) return {};
  return name.substr(static_cast<std::size_t>(s.scroll));
}

// The notes are optional. A null list or an index outside it gives an empty note, and FillStatus
// then falls back to the restored or not-restored text.
std::string_view NoteOf(const Results& s, int16_t index) {
  if (!s.notes || index < 0 || static_cast<std::size_t>(index) >= s.notes->size()) return {};
  return (*s.notes)[static_cast<std::size_t>(index)];
}

// The hint is shown even when the status window failed to open. A name of 53 characters or more is
// cut to 48 plus the ellipsis; for example, a 60-character name prints as its first 48 characters
// and the ellipsis.
void FillStatus(Results& s, const ui::RestoreCandidate& c, int16_t index) {
  ui::ShowHint(s.ui, c.result == 1 ? ui::kHintRestored : ui::kHintNotRestored);
  if (!s.statusOpen) return;
  const uint8_t a = s.ui.Colour(ui::kPaletteWindowText);
  std::string name = c.name ? c.name : "";
  if (name.size() >= 53) name = name.substr(0, 48) + ui::texts::Ellipsis();
  ui::PrintAt(s.ui, name, 21, 20, 51, a);
  std::string_view state = NoteOf(s, index);
  if (state.empty()) state = c.result == 1 ? ui::texts::Restored() : ui::texts::NotRestored();
  ui::PrintAt(s.ui, state, 15, 21, 57, a);
}

void DrawRow(Results& s, int16_t row, int16_t index, int16_t mode) {
  // These modes draw nothing.
  if (mode == ui::kDrawEmpty || mode == ui::kDrawUnselectable || mode == ui::kDrawFinal) return;
  const ui::RestoreCandidate& c = *s.candidates[index];
  // When the cursor leaves a row, the status fields are blanked so that the next highlighted row
  // fills them fresh.
  if (mode == ui::kDrawLeft && s.statusOpen) {
    ui::PrintAt(s.ui, "", 21, 20, 51, s.ui.Colour(ui::kPaletteWindowText));
    ui::PrintAt(s.ui, "", 15, 21, 57, s.ui.Colour(ui::kPaletteWindowText));
  }
  int16_t colour = ui::kPaletteWindowText;
  if (mode == ui::kDrawHighlight) {
    colour = ui::kPaletteHighlight;
    FillStatus(s, c, index);
  }
  const uint8_t a = s.ui.Colour(colour);
  const auto y = static_cast<int16_t>(4 + row);
  ui::PrintAt(s.ui, c.result == 1 ? ui::texts::Tick() : ui::texts::NoTick(), 9, y, 3, a);
  ui::PrintAt(s.ui, DisplayFrom(s, c), 8 + kNameOffset, y, kNameCells, a);
}

// Up, Down and the paging keys only beep here when the cursor is already at the matching end;
// their steps are given to the list in kStepKeys. Left and Right change the shared scroll and ask
// for a redraw of every row.
void HandleKey(Results& s, platform::KeyCode key, ui::ListView& l) {
  const bool first = l.current == 0;
  const bool last = l.current == l.count - 1;
  switch (key) {
    case keys::kF1:
      ui::ShowHelp(s.ui, ui::kHelpResultsList);
      break;
    case keys::kUp:
    case keys::kPgUp:
    case keys::kHome:
      if (first) ui::Beep(s.ui);
      break;
    case keys::kDown:
    case keys::kPgDn:
    case keys::kEnd:
      if (last) ui::Beep(s.ui);
      break;
    case keys::kLeft:
      if (s.scroll > 0) {
        --s.scroll;
        l.redraw = 1;
      } else {
        ui::Beep(s.ui);
      }
      break;
    case keys::kRight:
      if (s.scroll < s.longest - kVisibleName) {
        ++s.scroll;
        l.redraw = 1;
      } else {
        ui::Beep(s.ui);
      }
      break;
    default:
      break;
  }
}

constexpr ui::StepKey kStepKeys[] = {
    {keys::kUp, -1},   {keys::kDown, 1},  {keys::kHome, -999},
    {keys::kEnd, 999}, {keys::kPgUp, -9}, {keys::kPgDn, 9},
};
constexpr ui::ExitKey kExitKeys[] = {
    {keys::kEnter, ui::kKeepCurrent, static_cast<int16_t>(keys::kEnter)},
    {keys::kEsc, ui::kKeepCurrent, static_cast<int16_t>(keys::kEsc)},
    {keys::kF10, ui::kKeepCurrent, static_cast<int16_t>(keys::kF10)},
};

void DrawResultsWindow(ui::Ui& ui) {
  const uint8_t a = ui.Colour(ui::kPaletteWindow);
  ui::DrawFrame(ui, 8, 3, 64, kResultRows, 1, nullptr, a);
  const std::string_view title = ui::texts::ResultsTitle();
  const auto tl = static_cast<int16_t>(title.size());
  ui::PrintAt(ui, title, static_cast<int16_t>((64 - tl) / 2 + 8), 3, tl, a);
  const std::string_view footer = ui::texts::ResultsFooter();
  const auto fl = static_cast<int16_t>(footer.size());
  ui::PrintAt(ui, footer, static_cast<int16_t>(73 - fl), 3 + kResultRows + 1, fl, a);
  for (int16_t y = 4; y < 4 + kResultRows; ++y) ui::PrintAt(ui, "", 9, y, 64, a);
}

// On failure the list still runs, without the status window. The first line formats the restored
// count, the total and the not-restored count.
bool OpenStatusWindow(Results& s, int16_t restored, int16_t notRestored) {
  if (ui::OpenWindow(s.ui, 8, 18, 64, 3, 1) != 0) {
    s.ui.rt.ShowMessage(support::kMsgNoMemory);
    return false;
  }
  const std::string first =
      Formatted(ui::texts::ResultsStatusLines(), restored, s.count, notRestored);
  const char* lines[] = {first.c_str(), ui::texts::ResultsNameLabel(),
                         ui::texts::ResultsFileLabel()};
  ui::DrawFrame(s.ui, 8, 18, 64, 3, 1, nullptr, s.ui.Colour(ui::kPaletteWindow));
  ui::DrawLines(s.ui, 8, 18, 64, lines, 3, s.ui.Colour(ui::kPaletteWindowText));
  return true;
}

}  // namespace

// A single file gets three lines and several files get seven. The window is centred on 25 lines
// and raised by two: seven lines give (25 - 7) / 2 - 2 = 7. If the window cannot open, a key is
// still awaited. F10 sets the stop code, and the stop code is returned either way.
int16_t ShowSummary(ui::Ui& ui, int16_t count, int16_t restored, int16_t notRestored,
                    int16_t noInformation) {
  const std::string pad(20, ' ');
  std::vector<std::string> lines;
  if (count == 1) {
    lines = {"",
             restored != 0 ? ui::texts::SummaryOneRestored() : ui::texts::SummaryOneNotRestored(),
             ""};
  } else {
    lines = {"",
             pad + Formatted(ui::texts::SummaryChosen(), count),
             "",
             pad + Formatted(ui::texts::SummaryRestored(), restored),
             pad + Formatted(ui::texts::SummaryNotRestored(), notRestored),
             pad + Formatted(ui::texts::SummaryNoInfo(), noInformation),
             ""};
  }
  const auto height = static_cast<int16_t>(lines.size());
  const auto y = static_cast<int16_t>((25 - height) / 2 - 2);
  const bool open = ui::OpenWindow(ui, 10, y, 61, height, 1) == 0;
  if (open) {
    std::vector<const char*> texts;
    // The pointers point into lines, which outlives the DrawLines call.
    for (const std::string& l : lines) texts.push_back(l.c_str());
    const uint8_t a = ui.Colour(ui::kPaletteWindow);
    ui::DrawFrame(ui, 10, y, 61, height, 1, ui::texts::ResultsTitle(), a);
    ui::DrawLines(ui, 10, y, 61, texts.data(), height, a);
    const std::string_view footer = ui::HelpKeyReminder();
    const auto fl = static_cast<int16_t>(footer.size());
    ui::PrintAt(ui, footer, static_cast<int16_t>(70 - fl), static_cast<int16_t>(y + height + 1), fl,
                a);
  }
  if (ui.machine.ReadKey() == keys::kF10) ui.rt.stopCode = support::kStopProgram;
  if (open) ui::CloseWindow(ui);
  return ui.rt.stopCode;
}

// Returns false only when the results window cannot open. Each later failure still lets the view
// run.
bool ShowResults(ui::Ui& ui, ui::RestoreCandidate** candidates, int16_t count, int16_t restored,
                 int16_t notRestored, const std::vector<std::string>* notes) {
  if (ui::OpenWindow(ui, 8, 3, 64, kResultRows, 1) != 0) return false;
  DrawResultsWindow(ui);
  Results s{ui, candidates, count, notes};
  // The longest name must be known before any Right key checks it.
  for (int16_t i = 0; i < count; ++i) {
    const auto length = static_cast<int16_t>(ui::DisplayNameOf(*candidates[i]).size());
    if (length > s.longest) s.longest = length;
  }
  s.statusOpen = OpenStatusWindow(s, restored, notRestored);
  ui::ListView l;
  l.items = candidates;
  l.count = count;
  l.rows = kResultRows;
  l.stepKeys = kStepKeys;
  l.stepKeyCount = static_cast<int16_t>(std::size(kStepKeys));
  l.exitKeys = kExitKeys;
  l.exitKeyCount = static_cast<int16_t>(std::size(kExitKeys));
  l.keyHook = [&s](platform::KeyCode key, ui::ListView& v) { HandleKey(s, key, v); };
  l.drawHook = [&s](int16_t row, int16_t index, int16_t mode, ui::ListView&) {
    DrawRow(s, row, index, mode);
  };
  // An F10 from the list stops the program. Any other exit asks whether to leave the view; answer
  // 1 or a stop code already set ends the loop, and any other answer runs the list again.
  for (;;) {
    if (ui::RunList(ui, l) == keys::kF10) {
      ui.rt.stopCode = support::kStopProgram;
      break;
    }
    if (ui::ShowChoice(ui, ui::kChoiceEndResultsView) == 1 || ui.rt.stopCode != 0) break;
  }
  // The status window was opened last, so it is closed first.
  if (s.statusOpen) ui::CloseWindow(ui);
  ui::CloseWindow(ui);
  return true;
}

}  // namespace ravex::restore
