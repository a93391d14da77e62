/*
 * Runs a highlight over a window of rows on a longer list, all state living in the ListView.
 * RunList puts the highlight on a selectable item, scrolls it into view and draws every row, then
 * loops: it draws the highlight, reads a key, and tries the step keys first (ApplyStep) and the
 * exit keys only when none matched (ApplyExit). FollowHighlight then redraws the left row and
 * scrolls. The key hook sees each key last and may set redraw or state. The run ends only when
 * state is kStateExit.
 */
#include "ui/scroll_list.h"

namespace ravex::ui {

namespace {

bool MayHighlight(const ListView& l, int16_t i) {
  return !l.selectable || l.selectable[i] != 0;
}

// The nearest item after (direction > 0) or before f that may take the
// highlight, then the other way; -1 when none may.  f itself is not looked at.
int16_t NearestSelectable(const ListView& l, int16_t f, int16_t direction) {
  // down searches indices below f, up searches indices above it.
  auto down = [&]() -> int16_t {
    for (int16_t i = static_cast<int16_t>(f - 1); i >= 0; --i)
      if (MayHighlight(l, i)) return i;
    return -1;
  };
  auto up = [&]() -> int16_t {
    for (int16_t i = static_cast<int16_t>(f + 1); i < l.count; ++i)
      if (MayHighlight(l, i)) return i;
    return -1;
  };
  if (direction <= 0) {
    const int16_t d = down();
    return d >= 0 ? d : up();
  }
  const int16_t u = up();
  return u >= 0 ? u : down();
}

void Draw(ListView& l, int16_t row, int16_t index, int16_t mode) {
  if (l.drawHook) l.drawHook(row, index, mode, l);
}

void DrawAllRows(ListView& l) {
  for (int16_t j = 0; j < l.rows; ++j) {
    const auto i = static_cast<int16_t>(l.top + j);
    int16_t mode = kDrawNormal;
    if (i >= l.count) {
      mode = kDrawEmpty;
    } else if (!MayHighlight(l, i)) {
      mode = kDrawUnselectable;
    }
    Draw(l, j, i, mode);
  }
}

void FitTop(ListView& l) {
  if (l.top < 0 || l.top >= l.count) l.top = 0;
  if (l.current >= l.top && l.current < l.top + l.rows) return;
  // Puts current on the first or last visible row: rows 10, current 25, top 0 gives top 16.
  l.top = l.current < l.top ? l.current : static_cast<int16_t>(l.current - l.rows + 1);
}

// False when no item may take the highlight.
bool ApplyStep(ListView& l, int16_t step) {
  int32_t next = int32_t{l.current} + step;
  if (next > l.count - 1) next = l.count - 1;
  // Clamps to the list's ends, so a step of 10 from item 3 of 5 lands on item 4.
  if (next < 0) next = 0;
  l.current = static_cast<int16_t>(next);
  if (!MayHighlight(l, l.current)) {
    // When the clamped item may not be highlighted, the search goes the step's way first; a step
    // of 0 looks before it first.
    const int16_t n = NearestSelectable(l, l.current, step);
    if (n < 0) return false;
    l.current = n;
  }
  l.state = kStateStepped;
  return true;
}

// True when an exit entry matched; key becomes its result code.
bool ApplyExit(ListView& l, platform::KeyCode& key, int16_t entryItem) {
  for (int16_t k = 0; k < l.exitKeyCount; ++k) {
    const ExitKey& e = l.exitKeys[k];
    if (!KeyMatches(e.key, key)) continue;
    int16_t target = l.current;
    if (e.target == kBackToEntry) target = entryItem;
    if (e.target >= 0) target = e.target;
    // An entry whose target is out of range or unselectable is skipped, so a later entry for the
    // same key can still match.
    if (target >= l.count || !MayHighlight(l, target)) continue;
    l.current = target;
    key = static_cast<platform::KeyCode>(e.result);
    l.state = kStateExit;
    return true;
  }
  return false;
}

// Keeps the highlight on its screen row when it has left the visible rows.
void FollowHighlight(ListView& l, int16_t oldTop, int16_t oldCurrent) {
  if (l.current == oldCurrent) return;
  Draw(l, static_cast<int16_t>(oldCurrent - l.top), oldCurrent, kDrawLeft);
  if (l.current >= l.top && l.current < l.top + l.rows) return;
  // Keeps the highlight's row offset: old top 10 and current 12 give offset 2, so new current 30
  // gives top 28, then clamped to count minus rows.
  int32_t top = int32_t{l.current} - (oldCurrent - oldTop);
  if (top > l.count - l.rows) top = l.count - l.rows;
  if (top < 0) top = 0;
  l.top = static_cast<int16_t>(top);
  DrawAllRows(l);
}

}  // namespace

bool KeyMatches(platform::KeyCode entry, platform::KeyCode key) {
  if (entry == key) return true;
  if (entry >= 0x100) return false;
  auto c = static_cast<uint8_t>(key & 0xFF);
  // Entries below 100h match the key's low byte with lowercase folded, so entry 'Y' matches a 'y'
  // key.
  if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
  return entry == c;
}

platform::KeyCode RunList(Ui& ui, ListView& l) {
  if (l.count <= 0) return 0;
  if (l.current < 0 || l.current >= l.count) l.current = 0;
  const int16_t entryItem = l.current;
  if (!MayHighlight(l, l.current)) {
    const int16_t n = NearestSelectable(l, l.current, 1);
    if (n < 0) return 0;
    l.current = n;
  }
  FitTop(l);
  DrawAllRows(l);
  platform::KeyCode key = 0;
  do {
    l.redraw = 0;
    l.state = kStateNone;
    const int16_t oldTop = l.top;
    const int16_t oldCurrent = l.current;
    Draw(l, static_cast<int16_t>(l.current - l.top), l.current, kDrawHighlight);
    key = ui.machine.ReadKey();
    bool stepped = false;
    for (int16_t k = 0; k < l.stepKeyCount && !stepped; ++k) {
      if (!KeyMatches(l.stepKeys[k].key, key)) continue;
      stepped = true;
      // The list's selectable marks can change through the key hook, so a step may find none and
      // end the run with 0.
      if (!ApplyStep(l, l.stepKeys[k].step)) return 0;
    }
    // An unmatched key leaves state at kStateNone and the loop reads another.
    if (!stepped) ApplyExit(l, key, entryItem);
    FollowHighlight(l, oldTop, oldCurrent);
    if (l.keyHook) {
      l.keyHook(key, l);
      if (l.redraw) DrawAllRows(l);
    }
  } while (l.state != kStateExit);
  Draw(l, static_cast<int16_t>(l.current - l.top), l.current, kDrawFinal);
  return key;
}

}  // namespace ravex::ui
