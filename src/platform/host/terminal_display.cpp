#include "platform/host/terminal_display.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "platform/cp866.h"
#include "platform/host/host_output.h"
#include "platform/host/host_signals.h"
#include "platform/memory.h"

namespace ravex::platform::host {

namespace {

// At most this often while the program works; a key wait always redraws.
constexpr auto kRedrawInterval = std::chrono::milliseconds(33);

// ncursesw writes in the locale's encoding, so the locale must be UTF-8 even
// when the environment names none.
void ChooseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The glyph of each CP866 byte as one terminal column; a glyph the terminal
// would draw wider (or not at all) becomes '?' so no cell shifts its row.
const std::array<wchar_t, 256>& Glyphs() {
  static const std::array<wchar_t, 256> glyphs = [] {
    std::array<wchar_t, 256> g{};
    for (std::size_t i = 0; i < 256; ++i) {
      const auto wc = static_cast<wchar_t>(kCp866ToUnicode[i]);
      g[i] = i == 0 ? L' ' : (::wcwidth(wc) == 1 ? wc : L'?');
    }
    return g;
  }();
  return glyphs;
}

std::string TerminalString(const char* capability) {
  char* s = tigetstr(capability);
  return s == nullptr || s == reinterpret_cast<char*>(-1) ? std::string() : std::string(s);
}

attr_t CursesAttributes(const CellLook& look) {
  attr_t a = A_NORMAL;
  if (look.bold) a |= A_BOLD;
  if (look.blink) a |= A_BLINK;
  if (look.underline) a |= A_UNDERLINE;
  if (look.reverse) a |= A_REVERSE;
  return a;
}

// The cursor as the video BIOS keeps it in its data area (active page).
struct CursorState {
  bool visible = false;
  int row = 0;
  int column = 0;
};
CursorState ReadCursor(const Memory& memory) {
  const uint8_t page = memory.BdaByte(Memory::kBdaActivePage) & 7;
  const uint16_t pos = memory.BdaWord(static_cast<uint16_t>(Memory::kBdaCursorPos + 2 * page));
  const uint16_t shape = memory.BdaWord(Memory::kBdaCursorShape);
  CursorState c{false, pos >> 8, pos & 0xFF};
  c.visible = (shape & 0x2000) == 0 && c.row < 25 && c.column < 80;
  return c;
}

}  // namespace

TerminalScreen::TerminalScreen(Adapter adapter) : guard_(STDOUT_FILENO), adapter_(adapter) {}

TerminalScreen::~TerminalScreen() {
  Restore();
}

bool TerminalScreen::Start() {
  ChooseUtf8Locale();
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    ended_ = true;  // validated at start-up; should the terminal vanish, run blind
    return false;
  }
  raw();  // Ctrl-C and Ctrl-\ arrive as bytes and become breaks there
  noecho();
  nonl();
  typeahead(-1);  // input is read elsewhere; refresh must not peek at it
  SetUpColours();
  guard_.Engage(TerminalString("sgr0") + TerminalString("cnorm") + TerminalString("rmcup"));
  active_ = true;
  erase();
  mirror_.Invalidate();
  return true;
}

void TerminalScreen::SetUpColours() {
  colours_ = TerminalColours::kNone;
  if (!has_colors() || start_color() != OK) return;
  if (COLORS >= 16 && COLOR_PAIRS >= ColourPairsNeeded(TerminalColours::kSixteen))
    colours_ = TerminalColours::kSixteen;
  else if (COLORS >= 8 && COLOR_PAIRS >= ColourPairsNeeded(TerminalColours::kEight))
    colours_ = TerminalColours::kEight;
  else
    return;
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  const int foregrounds = colours_ == TerminalColours::kSixteen ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < foregrounds; ++fg) {
      CellLook look;
      look.foreground = fg;
      look.background = bg;
      const int pair = ColourPair(look, colours_);
      if (pair != 0)
        init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
    }
  }
}

void TerminalScreen::FollowTerminalChanges() {
  if (g_terminalResized.exchange(false)) {
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
      resize_term(size.ws_row, size.ws_col);
    erase();
    clearok(curscr, TRUE);
    mirror_.Invalidate();
  }
  if (g_terminalResumed.exchange(false)) {
    reset_prog_mode();
    clearok(curscr, TRUE);
    mirror_.Invalidate();
  }
}

void TerminalScreen::DrawCell(int row, int column, uint8_t ch, uint8_t attr) {
  const CellLook look = LookOfAttribute(attr, adapter_, colours_);
  wchar_t text[2] = {look.invisible ? L' ' : Glyphs()[ch], L'\0'};
  cchar_t cell;
  setcchar(&cell, text, CursesAttributes(look), static_cast<short>(ColourPair(look, colours_)),
           nullptr);
  // The bottom-right cell reports an error (the cursor cannot move past it)
  // but is drawn all the same.
  mvadd_wch(row, column, &cell);
}

void TerminalScreen::PlaceCursor(const Memory& memory) {
  const CursorState cursor = ReadCursor(memory);
  const int shown = cursor.visible ? 1 : 0;
  if (shown != cursorShown_) {
    curs_set(shown);
    cursorShown_ = shown;
  }
  if (cursor.visible) move(cursor.row, cursor.column);
}

void TerminalScreen::Show(const Memory& memory, uint16_t videoSegment) {
  if (ended_ || (!active_ && !Start())) return;
  FollowTerminalChanges();
  const uint8_t* cells = memory.Block(uint32_t{videoSegment} << 4, ScreenMirror::kBytes);
  if (cells == nullptr) return;
  mirror_.Update(cells, [this](int row, int column, uint8_t ch, uint8_t attr) {
    DrawCell(row, column, ch, attr);
  });
  PlaceCursor(memory);
  refresh();
}

void TerminalScreen::Beep() {
  if (active_)
    ::beep();
  else
    WriteAll(STDOUT_FILENO, "\a");
}

void TerminalScreen::WriteOutput(std::string_view utf8) {
  if (active_)
    deferred_.append(utf8);
  else
    WriteAll(STDOUT_FILENO, utf8);
}

void TerminalScreen::Restore() {
  ended_ = true;
  if (active_) {
    endwin();
    guard_.Disengage();
    active_ = false;
  }
  guard_.Restore();
  if (!deferred_.empty()) {
    WriteAll(STDOUT_FILENO, deferred_);
    deferred_.clear();
  }
}

void TerminalDisplay::Present(const Memory& memory, uint16_t videoSegment, bool keyWait) {
  const auto now = std::chrono::steady_clock::now();
  if (!keyWait && screen_->Active() && now - lastShown_ < kRedrawInterval) return;
  lastShown_ = now;
  screen_->Show(memory, videoSegment);
}

void TerminalDisplay::Finish(const Memory& memory, uint16_t videoSegment) {
  // Only a screen that was ever shown is brought up to date; a run that ends
  // before drawing leaves the terminal as plain text.
  if (screen_->Active()) screen_->Show(memory, videoSegment);
}

}  // namespace ravex::platform::host
