#include "helpers/restoration_kill_job.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <stdexcept>

#include "helpers/transfer_writer.h"
#include "platform/devices.h"

namespace ravex::testing {

namespace {

namespace fs = std::filesystem;
namespace keys = platform::keys;

void SetTime(const fs::path& path, time_t t) {
  const struct timespec when[2] = {{t, 0}, {t, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), when, 0) != 0) throw std::runtime_error("file time");
}

TransferBytes Program(uint8_t seed, std::size_t length) {
  TransferBytes b(length);
  b[0] = 0xE9;
  b[1] = 0x20;
  b[2] = 0x00;
  for (std::size_t i = 3; i < length; ++i) b[i] = static_cast<uint8_t>(i * 13 + seed);
  return b;
}

// The appending COM virus: its body at the end, the first three bytes kept
// inside it and replaced by a jump to it.
TransferBytes Infected(const TransferBytes& clean) {
  TransferBytes b = clean;
  const auto jump = static_cast<uint16_t>(clean.size() - 3);
  b.insert(b.end(), 200, 0x90);
  b.insert(b.end(), clean.begin(), clean.begin() + 3);
  b[0] = 0xE9;
  b[1] = static_cast<uint8_t>(jump & 0xFF);
  b[2] = static_cast<uint8_t>(jump >> 8);
  return b;
}

const struct {
  const char* name;
  uint8_t seed;
  std::size_t length;
} kPrograms[] = {{"A.COM", 1, 900}, {"B.COM", 2, 700}};

void DiskToRestore(const DriveDirs& dirs) {
  WriteHostFile(dirs.at('A') / "RAVEXCM.EXE", TransferBytes{'M', 'Z'});
  const fs::path c = dirs.at('C');
  TransferWriter listing(0, 1);
  listing.Zero().Batch();
  for (const auto& p : kPrograms) {
    WriteHostFile(c / p.name, Program(p.seed, p.length));
    SetTime(c / p.name, 1577880000 + p.seed * 60);
    listing.Item('A', std::string("C:\\") + p.name, static_cast<uint32_t>(p.length));
  }
  WriteHostFile(c / TransferHostName('C'), listing.End().Bytes());
  KillPointJob normal;
  normal.drives = "AC";
  if (RunProgramOn(dirs, normal, {}) != 0) throw std::runtime_error("the table of C:");

  TransferWriter request(1, 1);
  request.Request();
  for (const auto& p : kPrograms) {
    const TransferBytes infected = Infected(Program(p.seed, p.length));
    WriteHostFile(c / p.name, infected);
    SetTime(c / p.name, 1600000000 + p.seed * 60);
    request.Item('U', std::string("C:\\") + p.name, static_cast<uint32_t>(infected.size()));
  }
  WriteHostFile(c / TransferHostName('C'), request.End().Bytes());
}

std::vector<platform::ScriptKey> Keys(std::initializer_list<platform::KeyCode> codes) {
  std::vector<platform::ScriptKey> out;
  for (const platform::KeyCode k : codes) out.push_back({k, false});
  return out;
}

}  // namespace

KillPointJob RestorationJob(bool keepFirst) {
  KillPointJob job;
  job.drives = "AC";
  job.readOnlyDrives = "A";
  job.prepare = DiskToRestore;
  job.configure = [](platform::testing::TestMachineOptions& o) {
    o.bootDrive = 'A';
    o.programPath = "A:\\RAVEXCM.EXE";
  };
  job.args = {"/R", "/C"};
  // Select all, confirm; the keep question; summary; leave the results list
  // and confirm; message 318.
  const std::vector<platform::KeyCode> keep =
      keepFirst ? std::vector<platform::KeyCode>{keys::kEnter}
                : std::vector<platform::KeyCode>{keys::kRight, keys::kEnter};
  job.keys = Keys({keys::kGrayPlus, keys::kEnter});
  for (const platform::KeyCode k : keep) job.keys.push_back({k, false});
  for (int i = 0; i < 4; ++i) job.keys.push_back({keys::kEnter, false});
  // After a kill the run first says what it found: an unfinished new table
  // (316), a placement it finished or undid (317, 321).  After the request
  // was done with, the run finds none and ends with status 2 after its
  // message.
  job.keysAgainFor = [whole = job.keys](const DriveDirs& dirs) {
    std::vector<platform::ScriptKey> again;
    for (const fs::path& left :
         {dirs.at('C') / NewTableHostName('C'), dirs.at('C') / "RAVEXCM.PUT"})
      if (fs::exists(left)) again.push_back({keys::kEnter, false});
    again.insert(again.end(), whole.begin(), whole.end());
    return again;
  };
  job.alsoEndsWith = {2};
  return job;
}

}  // namespace ravex::testing
