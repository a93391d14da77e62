// The terminal backend's screen: ncursesw shows the 80 x 25 video memory,
// changed cells only.  The terminal is taken over lazily, at the first
// Present, so that whatever the program prints before it draws its screen
// stays on the user's terminal as plain text.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/devices.h"
#include "platform/host/terminal_cells.h"
#include "platform/host/terminal_guard.h"
#include "platform/video_bios.h"

struct screen;

namespace ravex::platform::host {

// Shared by the display, the speaker, standard output and the exit, which all
// need to know whether the terminal is in full-screen mode.
class TerminalScreen {
 public:
  explicit TerminalScreen(Adapter adapter);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  bool Active() const { return active_; }
  // Draws video memory; the first call takes the terminal over.
  void Show(const Memory& memory, uint16_t videoSegment);
  // The terminal bell.
  void Beep();
  // Standard output: written at once on the plain terminal; in full-screen
  // mode it would be lost on the program's screen, so it waits for Restore.
  void WriteOutput(std::string_view utf8);
  // Gives the terminal back; the screen is not taken over again.
  void Restore();

 private:
  bool Start();
  void SetUpColours();
  void FollowTerminalChanges();
  void DrawCell(int row, int column, uint8_t ch, uint8_t attr);
  void PlaceCursor(const Memory& memory);

  TerminalGuard guard_;
  Adapter adapter_;
  TerminalColours colours_ = TerminalColours::kNone;
  ScreenMirror mirror_;
  screen* screen_ = nullptr;
  bool active_ = false;
  bool ended_ = false;
  int cursorShown_ = -1;  // what curs_set last got
  std::string deferred_;
};

class TerminalDisplay : public Display {
 public:
  explicit TerminalDisplay(std::shared_ptr<TerminalScreen> screen) : screen_(std::move(screen)) {}
  void Present(const Memory& memory, uint16_t videoSegment, bool keyWait) override;
  void Finish(const Memory& memory, uint16_t videoSegment) override;
  void Restore() override { screen_->Restore(); }

 private:
  std::shared_ptr<TerminalScreen> screen_;
  std::chrono::steady_clock::time_point lastShown_{};
};

}  // namespace ravex::platform::host
