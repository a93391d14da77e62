#include "platform/testing/test_machine.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "platform/cp866.h"
#include "platform/image/image_dos.h"

namespace ravex::platform::testing {

namespace fs = std::filesystem;

namespace {
// The name joins the process id with a shared serial number; create_directory fails on a name that
// already exists, so a clash just moves on to the next serial, up to 1000 tries.
fs::path MakeTempDir() {
  static std::atomic<int> serial{0};
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const fs::path p = base / ("ravex-test-" + std::to_string(::getpid()) + "-" +
                               std::to_string(serial.fetch_add(1)));
    std::error_code ec;
    if (fs::create_directory(p, ec)) return p;
  }
  throw std::runtime_error("cannot create a temporary drive");
}
}  // namespace

// Drives without a host directory get a fresh temporary one, recorded in owned_ for removal;
// drives_ is copied afterwards so HostDir reports the filled-in paths.
TestMachine::TestMachine(TestMachineOptions options) {
  for (auto& d : options.drives) {
    if (d.hostDir.empty()) {
      const fs::path p = MakeTempDir();
      owned_.push_back(p);
      d.hostDir = p.string();
    }
  }
  drives_ = options.drives;

  MachineParts parts;
  parts.memory = std::make_unique<Memory>();
  host::HostDosConfig cfg;
  cfg.drives = options.drives;
  cfg.version = options.version;
  cfg.bootDrive = options.bootDrive;
  // A drive mounted on an image file is an image drive here too.
  auto faults = std::make_unique<FaultDos>(image::MakeDrivesDos(*parts.memory, cfg, {}));
  faults_ = faults.get();
  parts.dos = std::move(faults);
  auto keys = std::make_unique<ScriptKeySource>(options.keys);
  keys_ = keys.get();
  parts.keys = std::move(keys);
  auto clock = std::make_unique<SettableClock>();
  clock_ = clock.get();
  parts.clock = std::move(clock);
  auto speaker = std::make_unique<RecordingSpeaker>();
  speaker_ = speaker.get();
  parts.speaker = std::move(speaker);
  auto display = std::make_unique<NullDisplay>();
  display_ = display.get();
  parts.display = std::move(display);
  parts.adapter = options.adapter;
  parts.heapLimit = options.heapLimit;
  parts.programPath = options.programPath;
  // Captures this, so the Machine must not outlive the TestMachine.
  parts.writeStdout = [this](std::string_view s) { stdout_.append(s); };
  // Throwing instead of ending the process lets a test catch MachineExit and read its status.
  parts.exit = [](int status) { throw MachineExit{status}; };
  machine_ = std::make_unique<Machine>(std::move(parts));
}

TestMachine::~TestMachine() {
  // The machine, which owns the DOS over these directories, is destroyed before they are removed.
  machine_.reset();
  for (const auto& p : owned_) {
    std::error_code ec;
    // Read-only files and directories must not keep the temp tree alive.
    for (auto it = fs::recursive_directory_iterator(p, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      // Errors are collected in ec and stop the walk, but remove_all below is still attempted.
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(p, ec);
  }
}

fs::path TestMachine::HostDir(char letter) const {
  for (const auto& d : drives_)
    if (d.letter == letter) return d.hostDir;
  throw std::out_of_range("drive not mounted");
}

void TestMachine::Type(std::initializer_list<KeyCode> codes) {
  for (KeyCode c : codes) keys_->Append({c, false});
}

void TestMachine::TypeAhead(KeyCode code) {
  keys_->Append({code, true});
}

// Rows are 1-based and each cell is a character byte followed by an attribute byte, 160 bytes a
// row: row 3 starts 320 bytes into the video segment.
std::string TestMachine::Row(int row) const {
  std::string out;
  const uint32_t base =
      (uint32_t{machine_->video().VideoSegment()} << 4) + static_cast<uint32_t>((row - 1) * 160);
  for (int c = 0; c < 80; ++c)
    out.push_back(static_cast<char>(machine_->memory().Byte(base + static_cast<uint32_t>(2 * c))));
  return out;
}

// Column 5 of row 2 is cell 84, so its attribute byte lies at 84 × 2 + 1 = 169.
uint8_t TestMachine::Attr(int column, int row) const {
  const uint32_t base = (uint32_t{machine_->video().VideoSegment()} << 4);
  return machine_->memory().Byte(base +
                                 static_cast<uint32_t>(((row - 1) * 80 + (column - 1)) * 2 + 1));
}

char TestMachine::Char(int column, int row) const {
  const uint32_t base = (uint32_t{machine_->video().VideoSegment()} << 4);
  return static_cast<char>(
      machine_->memory().Byte(base + static_cast<uint32_t>(((row - 1) * 80 + (column - 1)) * 2)));
}

}  // namespace ravex::platform::testing
