// The RAVEX_* settings of the host machine, read as a pure function of the
// environment and the current directory so that every rule can be tested
// without starting a machine.  Errors are one line naming the bad entry.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_dos.h"
#include "platform/video_bios.h"

namespace ravex::platform::host {

struct HostSettings {
  HostDosConfig dos;  // drives, DOS version, boot and current drive
  Adapter adapter = Adapter::kVgaColour;
  std::optional<uint64_t> heapLimit;
  std::optional<std::string> programPath;  // CP866, RAVEX_PROGRAM_PATH
  std::optional<std::string> keysFile;     // host path, RAVEX_KEYS
  std::optional<std::string> screenFile;   // host path, RAVEX_SCREEN
};

// The value of an environment variable; an empty value counts as unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

bool ParseHostSettings(const EnvLookup& env, const std::string& cwd, HostSettings& out,
                       std::string& error);

// The single settings, for their own tests.  Relative drive directories are
// taken from cwd.
bool ParseDrives(std::string_view value, const std::string& cwd, std::vector<DriveMount>& out,
                 std::string& error);
bool ParseDosVersion(std::string_view value, DosVersion& out, std::string& error);
bool ParseBootDrive(std::string_view value, char& out, std::string& error);
bool ParseDisplay(std::string_view value, Adapter& out, std::string& error);
bool ParseHeapLimit(std::string_view value, uint64_t& out, std::string& error);
bool ParseProgramPath(std::string_view utf8, std::string& cp866, std::string& error);

// The drive DOS starts on: the one whose directory holds cwd (the deepest),
// else the boot drive, else C:, else the first mounted drive.
char StartingDrive(const std::vector<DriveMount>& drives, const std::string& cwd, char bootDrive);

}  // namespace ravex::platform::host
