#include "driver/preconditions.h"

#include <array>

#include "platform/dos.h"
#include "platform/memory.h"

namespace ravex::driver {

namespace {

constexpr uint8_t kDriveA = 0;
constexpr uint8_t kBootDriveA = 1;  // the boot drive service counts from 1
constexpr uint32_t kBootSector = 0;
// The BIOS reset flag: 1234h makes the restart skip the memory test.
constexpr uint16_t kBdaResetFlag = 0x72;
constexpr uint16_t kWarmBoot = 0x1234;
// DOS gives the boot drive from version 4.0 on.
constexpr uint8_t kBootDriveVersion = 4;

// The message of a failed condition; Enter on it reboots.
int16_t Refuse(support::Runtime& rt, int16_t message) {
  if (rt.ShowMessage(message) == 1) Reboot(rt.machine);
  return -1;
}

}  // namespace

int16_t DriveOfPath(support::Runtime& rt, std::string& path) {
  for (char& c : path)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (path.size() >= 2 && path[1] == ':') return static_cast<int16_t>(path[0] - 'A');
  return rt.dos().CurrentDrive();
}

int16_t StartedFromFloppy(support::Runtime& rt, std::string& path) {
  if (DriveOfPath(rt, path) == kDriveA) return 0;
  return Refuse(rt, kMsgNotStartedFromFloppy);
}

int16_t FloppyWriteProtected(support::Runtime& rt) {
  std::array<uint8_t, 512> sector{};
  if (rt.dos().AbsoluteRead(kDriveA, kBootSector, sector) != platform::kErrNone) {
    // Without the boot sector nothing can be told; a reboot would not help.
    rt.ShowMessage(kMsgBootSectorUnreadable);
    return -1;
  }
  // Writing the sector back unchanged is the only way to ask the drive; a
  // floppy that accepts it has lost nothing.
  if (rt.dos().AbsoluteWrite(kDriveA, kBootSector, sector) != platform::kErrNone) return 0;
  return Refuse(rt, kMsgFloppyNotProtected);
}

int16_t BootedFromFloppy(support::Runtime& rt) {
  if (rt.dos().BootDrive() == kBootDriveA) return 0;
  return Refuse(rt, kMsgNotBootedFromFloppy);
}

int16_t CheckRestorationPreconditions(support::Runtime& rt, std::string path) {
  if (StartedFromFloppy(rt, path) != 0) return -1;
  if (FloppyWriteProtected(rt) != 0) return -1;
  if (rt.dos().Version().major >= kBootDriveVersion && BootedFromFloppy(rt) != 0) return -1;
  return 0;
}

void Reboot(platform::Machine& machine) {
  machine.memory().SetWord(platform::Memory::kBiosData.Linear() + kBdaResetFlag, kWarmBoot);
  machine.Reboot();
}

}  // namespace ravex::driver
