#include "ui/screen.h"

#include <algorithm>

#include "ui/video_adapters.h"

namespace ravex::ui {

namespace {

using platform::FarPtr;
using platform::Memory;

constexpr uint16_t kCgaStatusPort = 0x3DA;
constexpr uint8_t kHorizontalRetrace = 0x01;
// A real status port always toggles; the bound only keeps a dead one from
// hanging the program.
constexpr int kRetracePolls = 0x10000;
constexpr uint8_t kBlank = 0x20;

FarPtr Advance(FarPtr p, uint32_t bytes) {
  return {p.segment, static_cast<uint16_t>(p.offset + bytes)};
}

// Waits for the start of a fresh horizontal retrace, when writing to a CGA
// cannot produce snow.  Interrupts would be masked from here to the write;
// the emulated machine delivers them only when the program asks the keyboard
// or the clock, so nothing can come in between anyway.
void WaitForRetrace(Ui& ui) {
  auto& video = ui.machine.video();
  for (int i = 0; i < kRetracePolls && (video.In(kCgaStatusPort) & kHorizontalRetrace); ++i) {
  }
  for (int i = 0; i < kRetracePolls && !(video.In(kCgaStatusPort) & kHorizontalRetrace); ++i) {
  }
}

bool MonochromeDisplay(const VideoPair& pair) {
  return pair.display == kDisplayMdaMono || pair.display == kDisplayPs2Mono;
}

uint16_t AdapterSegment(const VideoPair& pair) {
  return pair.adapter == kAdapterMda || IsHercules(pair.adapter) ? Memory::kMonoVideoSegment
                                                                 : Memory::kColourVideoSegment;
}

// Under DESQview the program writes to the shadow buffer DESQview gives out.
FarPtr DesqviewBuffer(Ui& ui, FarPtr buffer) {
  if (ui.machine.dos().DesqviewProbe() == 0xFF) return buffer;
  platform::Regs r;
  r.ax = 0xFE00;
  r.es = buffer.segment;
  r.di = buffer.offset;
  ui.machine.video().Int10(r);
  return {r.es, r.di};
}

}  // namespace

uint16_t QueryScreen(Ui& ui, int16_t force) {
  ScreenInfo& info = ui.screen;
  if (info.result != 0 && force == 0) return info.result;
  const Memory& memory = ui.machine.memory();
  const uint8_t mode = memory.BdaByte(Memory::kBdaVideoMode);
  if (mode > 3 && mode != 7) {
    info.result = kNotTextMode;
    return info.result;
  }
  uint16_t result = memory.BdaWord(Memory::kBdaColumns);
  const VideoSystem system = IdentifyVideoSystem(ui.machine.video(), mode);
  uint16_t segment = AdapterSegment(system.primary);
  info.retraceWait = system.primary.adapter == kAdapterCga;
  if (MonochromeDisplay(system.primary)) {
    result |= kMonochromeBit;
    segment = Memory::kMonoVideoSegment;
  }
  info.buffer = DesqviewBuffer(ui, {segment, memory.BdaWord(Memory::kBdaPageOffset)});
  info.bufferKnown = true;
  info.result = result;
  return result;
}

FarPtr CellAddress(Ui& ui, int16_t x, int16_t y) {
  QueryScreen(ui, 0);
  const int cell = (y - 1) * kScreenColumns + (x - 1);
  return Advance(ui.screen.buffer, static_cast<uint32_t>(cell * 2));
}

// Without a text buffer (a graphics mode) nothing is written and the screen
// reads as zeros: the interface cannot be shown, but it cannot damage memory.
void PutCell(Ui& ui, FarPtr at, uint8_t value) {
  if (!ui.screen.bufferKnown) return;
  if (ui.screen.retraceWait) WaitForRetrace(ui);
  ui.machine.memory().SetByte(at.Linear(), value);
}

void CopyCells(Ui& ui, uint8_t* dest, FarPtr src, uint16_t count) {
  if (!ui.screen.bufferKnown) {
    std::fill_n(dest, count, uint8_t{0});
    return;
  }
  const Memory& memory = ui.machine.memory();
  for (uint16_t i = 0; i < count; ++i) {
    if (ui.screen.retraceWait) WaitForRetrace(ui);
    dest[i] = memory.Byte(Advance(src, i));
  }
}

void CopyCells(Ui& ui, FarPtr dest, const uint8_t* src, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) PutCell(ui, Advance(dest, i), src[i]);
}

void PutChar(Ui& ui, int16_t x, int16_t y, uint8_t ch, uint8_t attr) {
  const FarPtr at = CellAddress(ui, x, y);
  PutCell(ui, at, ch);
  PutCell(ui, Advance(at, 1), attr);
}

void PutCharOnly(Ui& ui, int16_t x, int16_t y, uint8_t ch) {
  PutCell(ui, CellAddress(ui, x, y), ch);
}

void PutAttrOnly(Ui& ui, int16_t x, int16_t y, uint8_t attr) {
  PutCell(ui, Advance(CellAddress(ui, x, y), 1), attr);
}

int16_t PrintAt(Ui& ui, std::string_view text, int16_t x, int16_t y, int16_t width, uint8_t attr) {
  if (width <= 0) return 0;
  // The program's texts are C strings: a NUL ends them.
  text = text.substr(0, text.find('\0'));
  const FarPtr start = CellAddress(ui, x, y);
  // Without snow to avoid, a run that stays inside its segment is written in
  // one pass: the merge redraws its status fields for every record.
  const auto bytes = static_cast<uint32_t>(width) * 2u;
  if (ui.screen.bufferKnown && !ui.screen.retraceWait && start.offset + bytes <= 0x10000u) {
    if (uint8_t* cells = ui.machine.memory().Block(start.Linear(), bytes)) {
      const std::size_t shown = std::min(text.size(), static_cast<std::size_t>(width));
      for (std::size_t k = 0; k < static_cast<std::size_t>(width); ++k) {
        cells[2 * k] = k < shown ? static_cast<uint8_t>(text[k]) : kBlank;
        cells[2 * k + 1] = attr;
      }
      return width;
    }
  }
  for (int16_t i = 0; i < width; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const uint8_t ch = k < text.size() ? static_cast<uint8_t>(text[k]) : kBlank;
    const FarPtr at = Advance(start, 2u * static_cast<uint32_t>(i));
    PutCell(ui, at, ch);
    PutCell(ui, Advance(at, 1), attr);
  }
  return width;
}

int16_t PrintAt(Ui& ui, const char* text, int16_t x, int16_t y, int16_t width, uint8_t attr) {
  return PrintAt(ui, std::string_view(text ? text : ""), x, y, width, attr);
}

void Beep(Ui& ui) {
  auto& speaker = ui.machine.speaker();
  speaker.Sound(500);
  ui.machine.DelayMs(5);
  speaker.Sound(1500);
  ui.machine.DelayMs(7);
  speaker.NoSound();
}

}  // namespace ravex::ui
