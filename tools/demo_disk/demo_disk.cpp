// The sample disk of the demo: it writes programs, changes them the way a
// user's disk changes, and shows what the cure module left on the disk.  The
// TransferFiles come from the companion checker.
//
//   ravexdemo files DIR    sample programs in a few directories
//   ravexdemo change DIR   some programs changed, some added, some deleted
//   ravexdemo floppy DIR [changed]
//                          a few programs for a floppy image; changed: two of
//                          them changed and one left out
//   ravexdemo show DIR|IMAGE [LETTER]
//                          a summary of the CureTable of the drive (C: unless
//                          LETTER says otherwise)
//   ravexdemo infect DIR   an inert test infection of one program; prints its path
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/headless_display.h"
#include "platform/host/host_clock.h"
#include "platform/image/image_dos.h"
#include "platform/machine.h"
#include "platform/script_keys.h"
#include "support/runtime.h"
#include "tables/table_context.h"

namespace fs = std::filesystem;

namespace {

struct Sample {
  const char* name;
  std::size_t length;
  int seed;
};

const std::vector<Sample> kSamples = {
    {"COMMAND.COM", 5400, 1}, {"EDIT.EXE", 7300, 2},    {"HIMEM.SYS", 3100, 3},
    {"GAME.EXE", 9800, 4},    {"AUTOEXEC.BAT", 120, 5}, {"README.TXT", 900, 6},
};

// A COM image with a near jump, or an EXE header, then varied bytes.
void WriteProgram(const fs::path& path, std::size_t length, int seed) {
  std::string b(length, '\0');
  const std::string name = path.filename().string();
  if (name.ends_with(".EXE")) {
    b[0] = 'M';
    b[1] = 'Z';
    b[2] = static_cast<char>(length % 512);
    b[3] = static_cast<char>((length % 512) >> 8);
    const std::size_t pages = (length + 511) / 512;
    b[4] = static_cast<char>(pages);
    b[5] = static_cast<char>(pages >> 8);
    b[8] = 2;  // header of 32 bytes
  } else if (!name.ends_with(".BAT") && !name.ends_with(".TXT")) {
    b[0] = static_cast<char>(0xE9);
    b[1] = 0x30;
  }
  for (std::size_t i = 32; i < length; ++i) b[i] = static_cast<char>(i * 11 + seed * 29);
  if (name.ends_with(".BAT") || name.ends_with(".TXT"))
    for (std::size_t i = 0; i < length; ++i) b[i] = static_cast<char>('A' + (i + seed) % 26);
  std::ofstream(path, std::ios::binary).write(b.data(), static_cast<std::streamsize>(length));
}

constexpr int kDirectories = 4;
constexpr int kProgramsPerDirectory = 60;

fs::path ProgramPath(const fs::path& dir, int d, int i) {
  static const char* const kExt[] = {"COM", "EXE", "SYS", "EXE", "BAT", "TXT"};
  char name[32];
  std::snprintf(name, sizeof name, "PROG%03d.%s", i, kExt[i % 6]);
  return dir / ("DIR" + std::to_string(d)) / name;
}

std::size_t ProgramLength(int d, int i) {
  return 1500 + static_cast<std::size_t>((d * 7919 + i * 104729) % 60000);
}

int Files(const fs::path& dir) {
  int count = 0;
  for (int d = 0; d < kDirectories; ++d) {
    fs::create_directories(dir / ("DIR" + std::to_string(d)));
    for (int i = 0; i < kProgramsPerDirectory; ++i, ++count)
      WriteProgram(ProgramPath(dir, d, i), ProgramLength(d, i), d * 100 + i);
  }
  std::printf("sample disk: %d files in %d directories\n", count, kDirectories);
  return 0;
}

int Change(const fs::path& dir) {
  int changed = 0, added = 0, deleted = 0;
  for (int d = 0; d < kDirectories; ++d) {
    for (int i = 0; i < kProgramsPerDirectory; i += 7, ++changed)
      WriteProgram(ProgramPath(dir, d, i), ProgramLength(d, i) + 512, d * 100 + i + 1);
    for (int i = kProgramsPerDirectory; i < kProgramsPerDirectory + 3; ++i, ++added)
      WriteProgram(ProgramPath(dir, d, i), ProgramLength(d, i), d * 100 + i);
    fs::remove(ProgramPath(dir, d, 5));
    ++deleted;
  }
  std::printf("sample disk: %d files changed, %d added, %d deleted\n", changed, added, deleted);
  return 0;
}

int Floppy(const fs::path& dir, bool changed) {
  fs::create_directories(dir);
  int count = 0;
  for (const Sample& s : kSamples) {
    if (changed && s.seed == 6) continue;
    const bool touched = changed && s.seed <= 2;
    WriteProgram(dir / s.name, s.length + (touched ? 700 : 0), s.seed + (touched ? 50 : 0));
    ++count;
  }
  std::printf("floppy files: %d written\n", count);
  return 0;
}

// The program the demo infects: a COM file that the changes leave alone.
fs::path Victim(const fs::path& dir) {
  return ProgramPath(dir, 1, 6);
}

// As a simple COM virus would: its body appended, the first three bytes
// turned into a jump to it and kept at its end.  The body does nothing (it
// is NOPs and a RET), so the file is harmless whatever runs it.
int Infect(const fs::path& dir) {
  const fs::path path = Victim(dir);
  std::ifstream in(path, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  if (b.size() < 3) {
    std::fprintf(stderr, "ravexdemo: %s is missing\n", path.c_str());
    return 1;
  }
  const std::string start = b.substr(0, 3);
  const std::size_t jump = b.size() - 3;
  b[0] = static_cast<char>(0xE9);
  b[1] = static_cast<char>(jump & 0xFF);
  b[2] = static_cast<char>(jump >> 8);
  b += std::string(199, static_cast<char>(0x90)) + static_cast<char>(0xC3) + start;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(b.data(), static_cast<std::streamsize>(b.size()));
  std::printf("%s\n", path.c_str());
  return 0;
}

// The programs' DOS over one drive, with no screen, keys or sound: all that
// reading a table takes.
std::unique_ptr<ravex::platform::Machine> DiskMachine(const fs::path& dir, char letter) {
  namespace platform = ravex::platform;
  platform::MachineParts parts;
  parts.memory = std::make_unique<platform::Memory>();
  std::string hostDir = fs::absolute(dir).lexically_normal().string();
  if (hostDir.size() > 1 && hostDir.back() == '/') hostDir.pop_back();
  platform::host::HostDosConfig config;
  config.drives = {{letter, hostDir, false}};
  parts.dos = platform::image::MakeDrivesDos(*parts.memory, config, {});
  parts.keys = std::make_unique<platform::ScriptKeySource>(std::vector<platform::ScriptKey>{});
  parts.clock = std::make_unique<platform::host::HostClock>();
  parts.speaker = std::make_unique<platform::host::BellSpeaker>(nullptr);
  parts.display = std::make_unique<platform::host::HeadlessDisplay>(-1);
  parts.writeStdout = [](std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); };
  parts.exit = [](int status) { std::exit(status); };
  return std::make_unique<platform::Machine>(std::move(parts));
}

// Reads the table through the programs' own drives, so that an image file
// is read as the disk it holds.
int Show(const fs::path& dir, char letter) {
  const auto machine = DiskMachine(dir, letter);
  ravex::support::Runtime rt(*machine);
  ravex::tables::TableContext ctx;
  const std::string table = std::string(1, letter) + ":\\RAVEXE-" + letter + ".\xB0\xB0\xB0";
  if (ravex::tables::OpenTable(rt, table, ctx) != 0) {
    std::printf("CureTable: none\n");
    return 0;
  }
  int records = 0, blocks = 0;
  std::string first;
  for (;;) {
    ravex::tables::RestoreInfoPtr info;
    if (ravex::tables::ReadTableRecord(rt, ctx, info) != 0) break;
    if (records == 0) first = info->name;
    ++records;
    blocks += info->blockCount;
  }
  std::printf("CureTable: state %u, %d records with %d blocks (first: %s)\n",
              rt.openedTableStamp.state, records, blocks, first.c_str());
  ravex::tables::CloseTable(rt, ctx);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: ravexdemo files|change|floppy|show|infect DIR\n");
    return 2;
  }
  const std::string command = argv[1];
  const fs::path dir = argv[2];
  if (command == "files") return Files(dir);
  if (command == "change") return Change(dir);
  if (command == "floppy") return Floppy(dir, argc == 4 && std::string(argv[3]) == "changed");
  if (command == "show")
    return Show(dir, argc == 4 && argv[3][0] >= 'A' && argv[3][0] <= 'Z' ? argv[3][0] : 'C');
  if (command == "infect") return Infect(dir);
  std::fprintf(stderr, "ravexdemo: unknown command %s\n", argv[1]);
  return 2;
}
