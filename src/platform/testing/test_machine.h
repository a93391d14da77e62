// The test machine: the real DOS services over temporary directories (with
// fault injection in front), a scripted keyboard, a settable clock, a
// recording speaker and no terminal.  Where the host would end the process it
// throws MachineExit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/host_dos.h"
#include "platform/machine.h"
#include "platform/script_keys.h"
#include "platform/testing/fault_dos.h"

namespace ravex::platform::testing {

class SettableClock : public Clock {
 public:
  uint32_t Ticks() override { return ticks; }
  void DelayMs(uint32_t ms) override { delayedMs += ms; }
  uint32_t ticks = 0;
  uint64_t delayedMs = 0;
};

class RecordingSpeaker : public Speaker {
 public:
  void Sound(uint16_t hz) override { tones.push_back(hz); }
  void NoSound() override { tones.push_back(0); }
  std::vector<uint16_t> tones;  // 0 marks NoSound
};

class NullDisplay : public Display {
 public:
  void Present(const Memory&, uint16_t, bool keyWait) override { keyWaits += keyWait; }
  void Finish(const Memory&, uint16_t) override { ++finished; }
  void Restore() override { ++restored; }
  int keyWaits = 0;
  int finished = 0;
  int restored = 0;
};

struct TestMachineOptions {
  // Drives to mount; each gets a fresh temporary directory unless hostDir is set.
  std::vector<host::DriveMount> drives{{'C', "", false}};
  DosVersion version{7, 10};
  char bootDrive = 'C';
  Adapter adapter = Adapter::kVgaColour;
  std::optional<uint64_t> heapLimit;
  std::vector<ScriptKey> keys;
  std::string programPath = "C:\\RAVEXCM.EXE";
};

class TestMachine {
 public:
  explicit TestMachine(TestMachineOptions options = {});
  ~TestMachine();

  Machine& machine() { return *machine_; }
  FaultDos& faults() { return *faults_; }
  SettableClock& clock() { return *clock_; }
  RecordingSpeaker& speaker() { return *speaker_; }
  NullDisplay& display() { return *display_; }
  ScriptKeySource& keys() { return *keys_; }
  std::string& stdoutText() { return stdout_; }

  // Host directory of a mounted drive.
  std::filesystem::path HostDir(char letter) const;
  // Types keys for the program's next waits.
  void Type(std::initializer_list<KeyCode> codes);
  void TypeAhead(KeyCode code);  // a poll: key

  // The 80 x 25 screen as CP866 text rows (characters only) and attributes.
  std::string Row(int row) const;  // row 1..25
  uint8_t Attr(int column, int row) const;
  char Char(int column, int row) const;

 private:
  std::vector<std::filesystem::path> owned_;
  std::vector<host::DriveMount> drives_;
  FaultDos* faults_ = nullptr;
  SettableClock* clock_ = nullptr;
  RecordingSpeaker* speaker_ = nullptr;
  NullDisplay* display_ = nullptr;
  ScriptKeySource* keys_ = nullptr;
  std::string stdout_;
  std::unique_ptr<Machine> machine_;
};

}  // namespace ravex::platform::testing
