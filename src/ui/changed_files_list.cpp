/*
 * Shows the restore candidates in a scrolling list with a tick column and an info window below,
 * and lets the user tick eligible ones; on Enter the ticked ones are copied into the caller's
 * selected array. SelectChangedFiles opens the list window, then the info window, and runs
 * RunSelection, which loops over RunList with the ListView that MakeView builds. RunList calls
 * back into HandleKey and DrawRow, which share one Selection holding the scroll position and
 * whether the info window is open. A stop code in the runtime ends the loop. Finish hands the
 * candidates array to FreeRestoreCandidates on every path, and the selection too unless it was
 * confirmed with at least one entry.
 */
#include "ui/changed_files_list.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "ui/choice.h"
#include "ui/help.h"
#include "ui/resource_ids.h"
#include "ui/resources_lists.h"
#include "ui/screen.h"
#include "ui/scroll_list.h"
#include "ui/status_line.h"
#include "ui/window.h"

namespace ravex::ui {

namespace {

namespace keys = platform::keys;

inline constexpr int16_t kListX = 8;
inline constexpr int16_t kListY = 3;
inline constexpr int16_t kListWidth = 64;
inline constexpr int16_t kListRows = 9;
inline constexpr int16_t kFirstRow = 4;
inline constexpr int16_t kMarkColumn = 9;
// Also used in the right-scroll limit, together with kListWidth.
inline constexpr int16_t kNameOffset = 4;  // N: names start at column 8 + N
inline constexpr int16_t kNameColumn = kListX + kNameOffset;
inline constexpr int16_t kNameCells = 61;
inline constexpr int16_t kInfoY = 16;
inline constexpr int16_t kInfoLines = 5;

// Collection results besides kSelectionConfirmed and kSelectionNoMemory.
inline constexpr int16_t kCollectNoneEligible = 1;
// RunSelection maps these two to messages; they never leave this file.
inline constexpr int16_t kCollectNoneSelected = 2;

// Home and End step by 999 to reach either end, and PgUp and PgDn step by 9, the number of visible
// rows.
constexpr StepKey kStepKeys[] = {
    {keys::kUp, -1},   {keys::kDown, 1},  {keys::kHome, -999},
    {keys::kEnd, 999}, {keys::kPgUp, -9}, {keys::kPgDn, 9},
};
// Each of these makes RunList return the key with the current row kept; RunSelection decides what
// follows.
constexpr ExitKey kExitKeys[] = {
    {keys::kEnter, kKeepCurrent, static_cast<int16_t>(keys::kEnter)},
    {keys::kEsc, kKeepCurrent, static_cast<int16_t>(keys::kEsc)},
    {keys::kAltQ, kKeepCurrent, static_cast<int16_t>(keys::kAltQ)},
    {keys::kAltX, kKeepCurrent, static_cast<int16_t>(keys::kAltX)},
    {keys::kF10, kKeepCurrent, static_cast<int16_t>(keys::kF10)},
};

// State shared by the hooks; candidates and count are the caller's array, which stays owned by
// SelectChangedFiles.
struct Selection {
  Ui& ui;
  RestoreCandidate** candidates;
  int16_t count;
  int16_t scroll = 0;   // H: first character of each display name shown
  int16_t longest = 0;  // M
  bool infoOpen = false;
};

// Decimal digits capped at 3: 7 gives 1, 42 gives 2, 1500 gives 3.
int16_t Digits(int32_t v) {
  int16_t d = 1;
  while (v >= 10 && d < 3) {
    v /= 10;
    ++d;
  }
  return d;
}

// Drops the first scroll characters: with scroll 5, "C:\DOS" shows as "S", and a name of 5 or
// fewer characters shows as empty.
std::string_view ScrolledName(const Selection& s, const RestoreCandidate& c) {
  const std::string_view name = DisplayNameOf(c);
  if (name.size() <= static_cast<std::size_t>(s.scroll)) return {};
  return name.substr(static_cast<std::size_t>(s.scroll));
}

// A name shown in cells cells, cut to its first cells - 3 characters and
// "..." when it is longer than cells + 1.
std::string FittedName(std::string_view name, std::size_t cells) {
  // With cells 51, a 52-character name is shown whole, while a 53-character one becomes its first
  // 48 characters and "...".
  if (name.size() <= cells + 1) return std::string(name);
  return std::string(name.substr(0, cells - 3)) + texts::Ellipsis();
}

// Run when the highlight leaves a row, so the four value fields do not keep the old candidate's
// details.
void BlankInfoValues(Selection& s) {
  if (!s.infoOpen) return;
  const uint8_t a = s.ui.Colour(kPaletteWindowText);
  PrintAt(s.ui, "", 21, 18, 51, a);
  PrintAt(s.ui, "", 29, 19, 43, a);
  PrintAt(s.ui, "", 33, 20, 39, a);
  PrintAt(s.ui, "", 15, 21, 57, a);
}

void FillInfo(Selection& s, int16_t index) {
  if (!s.infoOpen) return;
  const RestoreCandidate& c = *s.candidates[index];
  const uint8_t a = s.ui.Colour(kPaletteWindowText);
  const int16_t width = Digits(s.count);
  // Blanks a field as wide as the count before printing the number: with 120 candidates, moving
  // from row 100 to 99 leaves no stray digit.
  PrintAt(s.ui, "", 15, 17, width, a);
  PrintAt(s.ui, std::to_string(index + 1), 15, 17, Digits(index + 1), a);
  // The name may be null; it is then shown as empty.
  PrintAt(s.ui, FittedName(c.name ? c.name : "", 51), 21, 18, 51, a);
  PrintAt(s.ui, c.eligible ? texts::InfoCurrent() : texts::InfoOutdated(), 29, 19, 43, a);
  PrintAt(s.ui, c.eligible ? texts::AttemptPossible() : texts::AttemptImpossible(), 33, 20, 39, a);
  PrintAt(s.ui, c.selected ? texts::InSelection() : texts::NotInSelection(), 15, 21, 57, a);
}

void DrawRow(Selection& s, int16_t row, int16_t index, int16_t mode) {
  // These modes draw nothing here.
  if (mode == kDrawEmpty || mode == kDrawUnselectable || mode == kDrawFinal) return;
  const RestoreCandidate& c = *s.candidates[index];
  const int16_t y = static_cast<int16_t>(kFirstRow + row);
  // An ineligible candidate never shows a tick, whatever its selected flag says.
  const char* mark = c.eligible && c.selected ? texts::Tick() : texts::NoTick();
  int16_t colour = c.eligible ? kPaletteWindowText : kPaletteWindowAccent;
  if (mode == kDrawLeft) BlankInfoValues(s);
  if (mode == kDrawHighlight) {
    FillInfo(s, index);
    colour = kPaletteHighlight;
    int16_t hint = c.eligible ? kHintNotSelected : kHintOutdated;
    // A selected candidate gets the selected hint even when it is not eligible.
    if (c.selected) hint = kHintSelected;
    ShowHint(s.ui, hint);
  }
  const uint8_t a = s.ui.Colour(colour);
  PrintAt(s.ui, mark, kMarkColumn, y, 3, a);
  PrintAt(s.ui, ScrolledName(s, c), kNameColumn, y, kNameCells, a);
}

// Only eligible candidates change, which matches Space and Ins.
void SelectAll(Selection& s, int16_t value) {
  for (int16_t i = 0; i < s.count; ++i)
    if (s.candidates[i]->eligible) s.candidates[i]->selected = value;
}

void HandleKey(Selection& s, platform::KeyCode key, ListView& l) {
  RestoreCandidate& c = *s.candidates[l.current];
  const bool first = l.current == 0;
  const bool last = l.current == l.count - 1;
  switch (key) {
    case keys::kSpace:
    case keys::kIns:
      if (c.eligible) c.selected = c.selected ? 0 : 1;
      // The list is redrawn even when an ineligible candidate ignored the key.
      l.redraw = 1;
      break;
    case keys::kGrayPlus:
      SelectAll(s, 1);
      l.redraw = 1;
      break;
    case keys::kGrayMinus:
      SelectAll(s, 0);
      l.redraw = 1;
      break;
    case keys::kRight:
      // Scrolling stops once the longest name ends inside the row: with longest 70 the limit is 70
      // + 4 - 64 = 10. If every name is 60 characters or fewer, Right only beeps.
      if (s.scroll < s.longest + kNameOffset - kListWidth) {
        ++s.scroll;
        l.redraw = 1;
      } else {
        Beep(s.ui);
      }
      break;
    case keys::kLeft:
      if (s.scroll >= 1) {
        --s.scroll;
        l.redraw = 1;
      } else {
        Beep(s.ui);
      }
      break;
    // The step keys table carries the moves; here they only beep at the first or last row.
    case keys::kHome:
    case keys::kUp:
    case keys::kPgUp:
      if (first) Beep(s.ui);
      break;
    case keys::kEnd:
    case keys::kDown:
    case keys::kPgDn:
      if (last) Beep(s.ui);
      break;
    case keys::kF1:
      ShowHelp(s.ui, kHelpSelectionList);
      break;
    default:
      break;
  }
}

void DrawListWindow(Ui& ui) {
  const uint8_t a = ui.Colour(kPaletteWindow);
  DrawFrame(ui, kListX, kListY, kListWidth, kListRows, 1, nullptr, a);
  const std::string_view title = texts::ChangedFilesTitle();
  const auto titleLength = static_cast<int16_t>(title.size());
  // Centred: a 20-character title starts at (64 - 20) / 2 + 8 = 30.
  PrintAt(ui, title, static_cast<int16_t>((kListWidth - titleLength) / 2 + kListX), kListY,
          titleLength, a);
  const std::string_view footer = texts::ChangedFilesFooter();
  const auto footerLength = static_cast<int16_t>(footer.size());
  // The footer is right-aligned so that it ends before column 73.
  PrintAt(ui, footer, static_cast<int16_t>(73 - footerLength), kListY + kListRows + 1, footerLength,
          a);
  for (int16_t y = kFirstRow; y < kFirstRow + kListRows; ++y)
    PrintAt(ui, "", kMarkColumn, y, kListWidth, a);
  ShowFreeMemory(ui);
}

bool OpenInfoWindow(Selection& s) {
  if (OpenWindow(s.ui, kListX, kInfoY, kListWidth, kInfoLines, 1) != 0) {
    s.ui.rt.ShowMessage(support::kMsgNoMemory);
    return false;
  }
  s.infoOpen = true;
  DrawFrame(s.ui, kListX, kInfoY, kListWidth, kInfoLines, 1, nullptr,
            s.ui.Colour(kPaletteWindowAccent));
  char first[40];
  // The first line's format takes the count twice; the result is cut to fit 40 bytes.
  std::snprintf(first, sizeof first, texts::FileNumberLines()[0], static_cast<int>(s.count),
                static_cast<int>(s.count));
  const char* lines[kInfoLines] = {first};
  for (int16_t i = 1; i < kInfoLines; ++i) lines[i] = texts::FileNumberLines()[i];
  DrawLines(s.ui, kListX, kInfoY, kListWidth, lines, kInfoLines, s.ui.Colour(kPaletteWindowText));
  return true;
}

// Gives the display names taken over by the copies back to their sources
// and releases the copies.
void UndoCopies(Selection& s, RestoreCandidate** selected, const int16_t* sources, int16_t copies) {
  // sources[k] is the index of the candidate that copy k came from. The display name goes back
  // only when that source has a side-file offset, since only then did the copy take it over.
  for (int16_t k = 0; k < copies; ++k) {
    RestoreCandidate& source = *s.candidates[sources[k]];
    if (source.item->sideOffset != 0) {
      source.displayName = selected[k]->displayName;
      selected[k]->displayName = selected[k]->name;
    }
    ReleaseRestoreCandidate(s.ui.rt, selected[k]);
    selected[k] = nullptr;
  }
}

// Copies every eligible, selected candidate in list order. If a copy fails, the copies already
// made are undone and the count is reset to 0, so the caller never sees a partial selection.
int16_t CollectSelection(Selection& s, RestoreCandidate** selected, int16_t& selectedCount) {
  selectedCount = 0;
  std::vector<int16_t> sources;
  bool anyEligible = false;
  for (int16_t i = 0; i < s.count; ++i) {
    RestoreCandidate& c = *s.candidates[i];
    if (!c.eligible) continue;
    anyEligible = true;
    if (!c.selected) continue;
    RestoreCandidate* copy = CopyRestoreCandidate(s.ui.rt, c);
    if (!copy) {
      UndoCopies(s, selected, sources.data(), selectedCount);
      selectedCount = 0;
      s.ui.rt.ShowMessage(support::kMsgNoMemory);
      return kSelectionNoMemory;
    }
    sources.push_back(i);
    selected[selectedCount++] = copy;
  }
  if (selectedCount > 0) return kSelectionConfirmed;
  // Tells apart "nothing eligible at all" from "eligible ones exist but none ticked".
  return anyEligible ? kCollectNoneSelected : kCollectNoneEligible;
}

ListView MakeView(Selection& s) {
  ListView l;
  l.items = s.candidates;
  l.count = s.count;
  l.rows = kListRows;
  l.ownerState = &s;
  l.stepKeys = kStepKeys;
  l.stepKeyCount = static_cast<int16_t>(std::size(kStepKeys));
  l.exitKeys = kExitKeys;
  l.exitKeyCount = static_cast<int16_t>(std::size(kExitKeys));
  // Both hooks capture s by reference, so the view must not outlive the Selection.
  l.keyHook = [&s](platform::KeyCode key, ListView& v) { HandleKey(s, key, v); };
  l.drawHook = [&s](int16_t row, int16_t index, int16_t mode, ListView&) {
    DrawRow(s, row, index, mode);
  };
  return l;
}

// Stores the code in the runtime as well, so the check at the top of the loop and the caller see
// it.
void SetStop(Ui& ui, int16_t& result, int16_t code) {
  result = code;
  ui.rt.stopCode = code;
}

int16_t RunSelection(Selection& s, RestoreCandidate** selected, int16_t& selectedCount) {
  ListView l = MakeView(s);
  int16_t result = 0;
  for (;;) {
    if (s.ui.rt.stopCode != 0) return s.ui.rt.stopCode;
    const platform::KeyCode key = RunList(s.ui, l);
    if (key == keys::kEsc || key == keys::kAltQ || key == keys::kAltX) {
      const int answer = ShowChoice(s.ui, kChoiceInterrupt);
      if (answer == kChoiceInterruptThisDisk) SetStop(s.ui, result, support::kStopDisk);
      if (answer == kChoiceInterruptAllDisks) SetStop(s.ui, result, support::kStopProgram);
    } else if (key == keys::kF10) {
      SetStop(s.ui, result, support::kStopProgram);
    }
    // Esc answered with neither interrupt choice leaves result at 0, and the list resumes.
    if (key != keys::kEnter) {
      if (result != 0) return result;
      continue;
    }
    switch (CollectSelection(s, selected, selectedCount)) {
      case kSelectionConfirmed:
        return kSelectionConfirmed;
      case kCollectNoneEligible:
        s.ui.rt.ShowMessage(kMsgNothingRestorable);
        return kNothingRestorable;
      case kCollectNoneSelected:
        s.ui.rt.ShowMessage(kMsgNothingSelected);
        // After the message the user may tick something and press Enter again, unless a stop came
        // up meanwhile.
        if (s.ui.rt.stopCode != 0) return s.ui.rt.stopCode;
        break;
      default:
        // The loop goes on, so the next key other than Enter returns kSelectionNoMemory, while
        // Enter tries the copies again.
        result = kSelectionNoMemory;
        break;
    }
  }
}

int16_t Finish(Ui& ui, RestoreCandidate** candidates, RestoreCandidate**& selected, int16_t count,
               int16_t& selectedCount, int16_t result) {
  // A selection is handed back only when it was confirmed and is not empty.
  if (result != kSelectionConfirmed || selectedCount == 0) {
    FreeRestoreCandidates(ui.rt, selected, selectedCount);
    selected = nullptr;
    selectedCount = 0;
  }
  FreeRestoreCandidates(ui.rt, candidates, count);
  return result;
}

}  // namespace

int16_t SelectChangedFiles(Ui& ui, RestoreCandidate** candidates, RestoreCandidate**& selected,
                           int16_t count, int16_t& selectedCount) {
  selectedCount = 0;
  // Nothing was opened yet, so no window is closed on this path.
  if (OpenWindow(ui, kListX, kListY, kListWidth, kListRows, 1) != 0) {
    ui.rt.ShowMessage(support::kMsgNoMemory);
    return Finish(ui, candidates, selected, count, selectedCount, kSelectionNoMemory);
  }
  DrawListWindow(ui);
  Selection s{ui, candidates, count};
  for (int16_t i = 0; i < count; ++i) {
    const auto length = static_cast<int16_t>(DisplayNameOf(*candidates[i]).size());
    if (length > s.longest) s.longest = length;
  }
  ShowFreeMemory(ui);
  if (!OpenInfoWindow(s)) {
    CloseWindow(ui);
    // Only the list window is open at this point.
    return Finish(ui, candidates, selected, count, selectedCount, kSelectionNoMemory);
  }
  const int16_t result = RunSelection(s, selected, selectedCount);
  ShowFreeMemory(ui);
  CloseWindow(ui);
  // The first call closes the info window, the second the list window.
  CloseWindow(ui);
  return Finish(ui, candidates, selected, count, selectedCount, result);
}

}  // namespace ravex::ui
