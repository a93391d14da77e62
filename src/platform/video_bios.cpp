#include "platform/video_bios.h"

namespace ravex::platform {

namespace {
constexpr uint32_t Bda(uint16_t off) {
  return Memory::kBiosData.Linear() + off;
}
// The cursor word of one of the eight pages.
constexpr uint16_t CursorSlot(unsigned page) {
  return static_cast<uint16_t>(Memory::kBdaCursorPos + 2 * (page & 7));
}
}  // namespace

VideoBios::VideoBios(Memory& memory, Adapter adapter) : memory_(memory), adapter_(adapter) {
  Reset();
}

void VideoBios::Reset() {
  memory_.SetByte(Bda(Memory::kBdaVideoMode), adapter_ == Adapter::kMdaMono ? 7 : 3);
  memory_.SetWord(Bda(Memory::kBdaColumns), 80);
  memory_.SetWord(Bda(Memory::kBdaPageSize), 4096);
  memory_.SetWord(Bda(Memory::kBdaPageOffset), 0);
  for (unsigned p = 0; p < 8; ++p) memory_.SetWord(Bda(CursorSlot(p)), 0);
  memory_.SetWord(Bda(Memory::kBdaCursorShape), 0x0607);
  memory_.SetByte(Bda(Memory::kBdaActivePage), 0);
  memory_.SetByte(Bda(Memory::kBdaRows), 24);
  const uint32_t base = uint32_t{VideoSegment()} << 4;
  for (uint32_t i = 0; i < 80 * 25; ++i) {
    memory_.SetByte(base + 2 * i, ' ');
    memory_.SetByte(base + 2 * i + 1, 0x07);
  }
}

void VideoBios::Int10(Regs& r) {
  const uint8_t page = memory_.BdaByte(Memory::kBdaActivePage) & 7;
  switch (r.ah()) {
    case 0x01:  // set cursor shape
      memory_.SetWord(Bda(Memory::kBdaCursorShape), r.cx);
      break;
    case 0x02:  // set cursor position of page BH
      memory_.SetWord(Bda(CursorSlot(r.bh())), r.dx);
      break;
    case 0x03:  // get cursor of page BH
      r.cx = memory_.BdaWord(Memory::kBdaCursorShape);
      r.dx = memory_.BdaWord(CursorSlot(r.bh()));
      break;
    case 0x05:  // select active page; only page 0 exists in this 4000-byte machine
      memory_.SetByte(Bda(Memory::kBdaActivePage), 0);
      break;
    case 0x0F:  // get mode
      r.set_al(memory_.BdaByte(Memory::kBdaVideoMode));
      r.set_ah(static_cast<uint8_t>(memory_.BdaWord(Memory::kBdaColumns)));
      r.set_bh(page);
      break;
    case 0x12:  // EGA information: no EGA BIOS on either adapter, BL unchanged
      break;
    case 0x1A:  // display combination
      if (r.al() == 0x00) {
        if (adapter_ == Adapter::kVgaColour) {
          r.set_al(0x1A);
          r.bx = 0x0008;  // VGA with analogue colour display, no alternate
        } else {
          r.set_al(0x1A);
          r.bx = 0x0001;  // MDA with monochrome display
        }
      }
      break;
    case 0xFE:  // DESQview shadow buffer: not running, ES:DI unchanged
      break;
    default:
      break;
  }
}

uint8_t VideoBios::In(uint16_t port) {
  switch (port) {
    case 0x3B5:
      return adapter_ == Adapter::kMdaMono ? crtc_[crtcIndex_ & 31] : 0xFF;
    case 0x3D5:
      return adapter_ == Adapter::kVgaColour ? crtc_[crtcIndex_ & 31] : 0xFF;
    case 0x3BA:
      // An MDA's vertical retrace bit (7) never changes; a Hercules would toggle it.
      return adapter_ == Adapter::kMdaMono ? 0x00 : 0xFF;
    case 0x3DA:
      // Horizontal retrace bit 0 alternates so that a retrace wait always ends.
      ++statusToggle_;
      return static_cast<uint8_t>(statusToggle_ & 1);
    default:
      return 0xFF;
  }
}

void VideoBios::Out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3B4:
    case 0x3D4:
      crtcIndex_ = value;
      break;
    case 0x3B5:
      if (adapter_ == Adapter::kMdaMono) crtc_[crtcIndex_ & 31] = value;
      break;
    case 0x3D5:
      if (adapter_ == Adapter::kVgaColour) crtc_[crtcIndex_ & 31] = value;
      break;
    default:
      break;
  }
}

uint8_t VideoBios::CursorRow() const {
  const uint8_t page = memory_.BdaByte(Memory::kBdaActivePage) & 7;
  return static_cast<uint8_t>(memory_.BdaWord(CursorSlot(page)) >> 8);
}

uint8_t VideoBios::CursorColumn() const {
  const uint8_t page = memory_.BdaByte(Memory::kBdaActivePage) & 7;
  return static_cast<uint8_t>(memory_.BdaWord(CursorSlot(page)));
}

bool VideoBios::CursorVisible() const {
  // Start line with bit 5 set hides the cursor, as does a position off the screen.
  const uint16_t shape = memory_.BdaWord(Memory::kBdaCursorShape);
  return (shape & 0x2000) == 0 && CursorRow() < 25 && CursorColumn() < 80;
}

}  // namespace ravex::platform
