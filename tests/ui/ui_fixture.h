// A test machine with a runtime and a Ui on it, and a recorder that keeps a
// copy of the screen every time the program waits for a key, so that a box
// can be looked at while it is open.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing/test_machine.h"
#include "support/runtime.h"
#include "ui/ui.h"

namespace ravex::ui::testing {

using platform::testing::TestMachine;
using platform::testing::TestMachineOptions;

inline constexpr std::size_t kScreenBytes = 4000;
using ScreenBytes = std::array<uint8_t, kScreenBytes>;

struct Shot {
  ScreenBytes screen{};
  uint8_t cursorRow = 0;
  uint8_t cursorColumn = 0;
  std::size_t speakerTones = 0;

  uint8_t Char(int x, int y) const {
    return screen[static_cast<std::size_t>(((y - 1) * 80 + x - 1) * 2)];
  }
  uint8_t Attr(int x, int y) const {
    return screen[static_cast<std::size_t>(((y - 1) * 80 + x - 1) * 2 + 1)];
  }
  // Characters of row y from column x, count cells.
  std::string Text(int x, int y, int count) const {
    std::string s;
    for (int i = 0; i < count; ++i) s.push_back(static_cast<char>(Char(x + i, y)));
    return s;
  }
};

struct UiFixture {
  explicit UiFixture(TestMachineOptions options = {})
      : tm(std::move(options)), rt(tm.machine()), ui(rt) {}

  platform::Machine& machine() { return tm.machine(); }

  ScreenBytes Screen() {
    ScreenBytes out{};
    const uint32_t base = uint32_t{machine().video().VideoSegment()} << 4;
    for (std::size_t i = 0; i < kScreenBytes; ++i)
      out[i] = machine().memory().Byte(base + static_cast<uint32_t>(i));
    return out;
  }

  // A screen where every cell differs from its neighbours and from anything
  // the interface draws, so that a wrong restore cannot go unnoticed.
  void FillPattern() {
    const uint32_t base = uint32_t{machine().video().VideoSegment()} << 4;
    for (uint32_t i = 0; i < 2000; ++i) {
      machine().memory().SetByte(base + 2 * i, static_cast<uint8_t>('A' + i % 26));
      machine().memory().SetByte(base + 2 * i + 1,
                                 static_cast<uint8_t>(1 + i % 7 + 0x10 * (i / 80 % 7)));
    }
  }

  // Gives the heap exactly bytes more than is in use now.
  void LimitHeap(uint64_t bytes) { machine().heap().SetLimit(machine().heap().InUse() + bytes); }

  // From now on every key wait records a Shot.  The clock moves one tick per
  // wait, so the timer vector runs at each of them.
  void RecordShots() {
    machine().Ticks();
    tm.clock().ticks += 1;
    machine().SetVector(platform::kVectorTimerTick, [this] {
      Shot s;
      s.screen = Screen();
      s.cursorRow = machine().video().CursorRow();
      s.cursorColumn = machine().video().CursorColumn();
      s.speakerTones = tm.speaker().tones.size();
      shots.push_back(s);
      tm.clock().ticks += 1;
    });
  }

  TestMachine tm;
  support::Runtime rt;
  Ui ui;
  std::vector<Shot> shots;
};

}  // namespace ravex::ui::testing
