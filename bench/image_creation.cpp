// Table creation on a FAT16 disk image against the same creation on the same
// files in a host directory, both measured in one run: the image may take at
// most 1.5 times as long.
//
//   bench_image_creation [FILES [ROUNDS]]
//
// The corpus (small generated programs in directories of 500) is written
// through DOS on both drives, the image made by mkfs.fat in the temporary
// directory ($TMPDIR, else /tmp).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/process_drive.h"
#include "helpers/transfer_writer.h"
#include "maintenance/workspace.h"
#include "platform/testing/test_machine.h"
#include "ui/ui.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ravex::testing::TransferWriter;

namespace {

constexpr std::size_t kPerDirectory = 500;
const std::string kTransfer = "C:\\RAVEXT-C.\xB0\xB0\xB0";
const std::string kTable = "C:\\RAVEXE-C.\xB0\xB0\xB0";

std::string Digits(std::size_t v, std::size_t width) {
  std::string s = std::to_string(v);
  return s.size() < width ? std::string(width - s.size(), '0') + s : s;
}

std::string DirName(std::size_t i) {
  return "C:\\D" + Digits(i / kPerDirectory, 3);
}
std::string DosName(std::size_t i) {
  return DirName(i) + "\\P" + Digits(i, 5) + ".COM";
}
uint32_t Length(std::size_t i) {
  return static_cast<uint32_t>(200 + i % 700);
}

ravex::platform::testing::TestMachineOptions DriveC(const fs::path& where) {
  ravex::platform::testing::TestMachineOptions options;
  options.drives = {{'C', where.string(), false}};
  return options;
}

bool PutDos(ravex::platform::Dos& dos, const std::string& path, const std::vector<uint8_t>& b) {
  int16_t h = -1;
  if (dos.Create(path, 0, h) != 0) return false;
  uint32_t done = 0;
  const bool ok =
      dos.Write(h, b.data(), static_cast<uint32_t>(b.size()), done) == 0 && done == b.size();
  return dos.Close(h) == 0 && ok;
}

// The corpus and the checker's first listing of it, written through DOS.
// DOS services make no directories: they are made before, by the host or by
// mtools.
bool WriteCorpus(const fs::path& where, std::size_t n) {
  ravex::platform::testing::TestMachine tm(DriveC(where));
  ravex::platform::Dos& dos = tm.machine().dos();
  TransferWriter tw(0, 1);
  tw.Zero().Batch();
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<uint8_t> b(Length(i));
    b[0] = 0xE9;
    b[1] = 0x40;
    for (std::size_t k = 3; k < b.size(); ++k) b[k] = static_cast<uint8_t>(k * 7 + i * 13);
    if (!PutDos(dos, DosName(i), b)) return false;
    tw.Item('A', DosName(i), Length(i));
  }
  const auto bytes = tw.End().Bytes();
  return PutDos(dos, kTransfer, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// One creation from the first listing; the table and the marks it leaves are
// put back as they were for the next round.
double CreateOnce(const fs::path& where) {
  ravex::platform::testing::TestMachine tm(DriveC(where));
  ravex::platform::Dos& dos = tm.machine().dos();
  std::vector<uint8_t> transfer;
  {
    int16_t h = -1;
    if (dos.Open(kTransfer, ravex::platform::kAccessRead, h) != 0) return -1;
    uint8_t buf[4096];
    uint32_t done = 0;
    while (dos.Read(h, buf, sizeof buf, done) == 0 && done > 0)
      transfer.insert(transfer.end(), buf, buf + done);
    dos.Close(h);
  }
  ravex::support::Runtime rt(tm.machine());
  ravex::ui::Ui ui(rt);
  rt.showMessage = [](int16_t id) {
    std::fprintf(stderr, "message %d\n", id);
    return int16_t{1};
  };
  ravex::maintenance::Workspace w(ui);
  const auto start = Clock::now();
  ravex::driver::ProcessDrive(w, 'C', "", 0, false, false);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // No table, no figure.
  if (dos.Delete(kTable) != 0 || !PutDos(dos, kTransfer, transfer)) return -1;
  return seconds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t files = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 5000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const fs::path base =
      fs::temp_directory_path() / ("ravex-bench-image-" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "host");
  const fs::path image = base / "fat16.img";
  std::string make = "mkfs.fat -F 16 -C '" + image.string() +
                     "' 262144 >/dev/null && MTOOLS_SKIP_CHECK=1 mmd -i '" + image.string() + "'";
  for (std::size_t i = 0; i < files; i += kPerDirectory)
    make += " ::/D" + Digits(i / kPerDirectory, 3);
  for (std::size_t i = 0; i < files; i += kPerDirectory)
    fs::create_directories(base / "host" / DirName(i).substr(3));
  if (std::system(make.c_str()) != 0 || !WriteCorpus(base / "host", files) ||
      !WriteCorpus(image, files)) {
    std::fprintf(stderr, "cannot make the corpus (mkfs.fat and mtools are needed)\n");
    fs::remove_all(base);
    return 1;
  }
  std::vector<double> host, img;
  // Alternating rounds share whatever the machine is doing meanwhile.
  for (int r = 0; r < rounds; ++r) {
    host.push_back(CreateOnce(base / "host"));
    img.push_back(CreateOnce(image));
  }
  if (*std::min_element(host.begin(), host.end()) < 0 ||
      *std::min_element(img.begin(), img.end()) < 0) {
    std::fprintf(stderr, "a creation made no table\n");
    fs::remove_all(base);
    return 1;
  }
  const double h = Median(host), i = Median(img);
  std::printf("table creation over %zu files, median of %d rounds\n", files, rounds);
  std::printf("  host directory: %.3f s\n", h);
  std::printf("  FAT16 image:    %.3f s\n", i);
  std::printf("  image / host = %.2f (at most 1.5)\n", i / h);
  fs::remove_all(base);
  return 0;
}
