#include "ui/line_editor.h"

#include <algorithm>

#include "ui/cursor.h"
#include "ui/hot_keys.h"
#include "ui/screen.h"

namespace ravex::ui {

namespace {

namespace keys = platform::keys;

constexpr uint8_t kBackspaceChar = 0x08;
constexpr uint8_t kTabChar = 0x09;

struct LineState {
  std::string& text;
  int16_t capacity;  // the text holds capacity - 1 characters at most
  int16_t cursor;    // 1-based; may stand one past the end
  int16_t scroll = 1;
  bool firstKey = true;
};

int16_t Length(const std::string& text) {
  return static_cast<int16_t>(text.size());
}

// Printable ASCII and the Cyrillic letters of code page 866.
bool IsTextCharacter(uint8_t c) {
  return (c >= 0x20 && c <= 0x7E) || (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF1);
}

void RemoveTrailingBlanks(std::string& text) {
  const std::size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
}

// Trailing blanks go, but blanks up to the cursor stay, so that the cursor
// can stand past the last character the user typed.
void Normalise(LineState& s) {
  RemoveTrailingBlanks(s.text);
  const std::size_t wanted = static_cast<std::size_t>(std::min<int>(s.cursor - 1, s.capacity - 1));
  if (s.text.size() < wanted) s.text.resize(wanted, ' ');
}

// A cursor of 0 or -1 names a place relative to the text's end.
int16_t ResolveCursor(int16_t cursor, int16_t length) {
  if (cursor == kCursorOnLastChar) return length == 0 ? int16_t{1} : length;
  if (cursor == kCursorPastEnd) return static_cast<int16_t>(length + 1);
  return cursor;
}

void ShowLine(Ui& ui, LineState& s, int16_t row, int16_t column, int16_t width, uint8_t attr) {
  const int16_t cursor = ResolveCursor(s.cursor, Length(s.text));
  if (cursor < s.scroll)
    s.scroll = cursor;
  else if (cursor > s.scroll + width - 1)
    s.scroll = static_cast<int16_t>(cursor - width + 1);
  const auto from = static_cast<std::size_t>(s.scroll - 1);
  const std::string_view visible =
      from < s.text.size() ? std::string_view(s.text).substr(from) : std::string_view();
  PrintAt(ui, visible, column, row, width, attr);
  SetCursor(ui, static_cast<int16_t>(column + cursor - s.scroll), row);
}

void EditWithCharacter(LineState& s, uint8_t c) {
  const int16_t len = Length(s.text);
  if (c == kBackspaceChar) {
    if (s.cursor > 1) {
      --s.cursor;
      if (s.cursor <= len) s.text.erase(static_cast<std::size_t>(s.cursor - 1), 1);
    }
  } else if (c != kTabChar && len < s.capacity - 1) {
    const auto at = static_cast<std::size_t>(std::min(s.cursor - 1, int{len}));
    s.text.insert(at, 1, static_cast<char>(c));
    ++s.cursor;
  }
}

void EditWithMovement(LineState& s, platform::KeyCode key) {
  const int16_t len = Length(s.text);
  switch (key) {
    case keys::kLeft:
      s.cursor = std::max<int16_t>(1, static_cast<int16_t>(s.cursor - 1));
      break;
    case keys::kHome:
      s.cursor = 1;
      break;
    case keys::kRight:
      if (s.cursor <= len) ++s.cursor;
      break;
    case keys::kEnd:
      s.cursor = static_cast<int16_t>(len + 1);
      break;
    case keys::kDel:
      if (s.cursor <= len) s.text.erase(static_cast<std::size_t>(s.cursor - 1), 1);
      break;
    default:
      break;
  }
}

void EditWithKey(LineState& s, platform::KeyCode key) {
  const auto c = static_cast<uint8_t>(key & 0xFF);
  if (s.firstKey && IsTextCharacter(c)) {
    // Typing replaces the proposed text; moving first keeps it.
    s.text.clear();
    s.cursor = 1;
  }
  s.firstKey = false;
  s.cursor = ResolveCursor(s.cursor, Length(s.text));
  if (c != 0)
    EditWithCharacter(s, c);
  else
    EditWithMovement(s, key);
  Normalise(s);
}

}  // namespace

bool EditLine(Ui& ui, std::string& text, int16_t capacity, int16_t row, int16_t column,
              int16_t width, uint8_t attr, int16_t cursor) {
  capacity = std::max<int16_t>(capacity, 1);
  if (Length(text) > capacity - 1) text.resize(static_cast<std::size_t>(capacity - 1));
  // Without room for the cursor record there is nothing of ours to restore.
  const bool cursorSaved = SaveCursor(ui) > 0;
  auto leave = [&](bool accepted) {
    if (cursorSaved) RestoreCursor(ui);
    return accepted;
  };
  LineState s{text, capacity, std::clamp<int16_t>(cursor, kCursorPastEnd, capacity)};
  if (s.cursor >= 1) Normalise(s);
  for (;;) {
    ShowLine(ui, s, row, column, width, attr);
    const platform::KeyCode key = ui.machine.ReadKey();
    if (key == keys::kEsc) return leave(false);
    if (key == keys::kEnter) {
      RemoveTrailingBlanks(text);
      return leave(true);
    }
    if (HandleHotKey(ui, key) != 0) return leave(false);
    EditWithKey(s, key);
  }
}

}  // namespace ravex::ui
