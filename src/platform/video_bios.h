// The video BIOS (INT 10h) and the CRT controller ports, as far as the
// program asks them: mode, cursor, page, display combination, EGA information
// and the ports of the adapter identification.  The emulated adapter is a VGA
// with a colour display, or an MDA with a monochrome one.
#pragma once

#include <cstdint>

#include "platform/memory.h"

namespace ravex::platform {

struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0;
  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(ax); }
  uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(bx); }
  uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
  uint8_t cl() const { return static_cast<uint8_t>(cx); }
  uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
  uint8_t dl() const { return static_cast<uint8_t>(dx); }
  void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
  void set_bh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
  void set_bl(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
};

enum class Adapter { kVgaColour, kMdaMono };

class VideoBios {
 public:
  VideoBios(Memory& memory, Adapter adapter);

  // Sets up the BIOS data area for 80 x 25 text mode and blanks the screen.
  void Reset();

  // INT 10h.
  void Int10(Regs& r);
  // Port I/O for the adapter probes (3B4h/3B5h, 3BAh, 3D4h/3D5h, 3DAh).
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

  Adapter adapter() const { return adapter_; }
  uint16_t VideoSegment() const {
    return adapter_ == Adapter::kMdaMono ? Memory::kMonoVideoSegment : Memory::kColourVideoSegment;
  }
  // Cursor of the active page, 0-based, and whether it lies on the screen.
  uint8_t CursorRow() const;
  uint8_t CursorColumn() const;
  bool CursorVisible() const;

 private:
  Memory& memory_;
  Adapter adapter_;
  uint8_t crtcIndex_ = 0;
  uint8_t crtc_[32]{};
  uint16_t statusToggle_ = 0;
};

}  // namespace ravex::platform
