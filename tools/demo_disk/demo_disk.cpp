// The sample disk of the demo, in the place of the checker until the checker
// exists: it writes programs and the TransferFile the checker would write,
// and shows what the cure module left on the disk.
//
//   ravexdemo create DIR   sample programs and a TransferFile listing them all
//   ravexdemo update DIR   one program changed, one added, one deleted, and
//                          the TransferFile that reports it
//   ravexdemo show DIR     the CureTable's records and the TransferFile's stamps
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "helpers/transfer_writer.h"
#include "platform/testing/test_machine.h"
#include "support/runtime.h"
#include "tables/table_context.h"

namespace fs = std::filesystem;
using ravex::testing::TransferWriter;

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

std::string Dos(const std::string& name) {
  return "C:\\" + name;
}

int Create(const fs::path& dir) {
  fs::create_directories(dir);
  TransferWriter tw(0, 1);
  tw.Zero().Batch();
  for (const Sample& s : kSamples) {
    WriteProgram(dir / s.name, s.length, s.seed);
    tw.Item('A', Dos(s.name), static_cast<uint32_t>(s.length));
  }
  ravex::testing::WriteHostFile(dir / ravex::testing::TransferHostName('C'), tw.End().Bytes());
  std::printf("checker: %zu files listed for a new table (state 0 -> 1)\n", kSamples.size());
  return 0;
}

int Update(const fs::path& dir) {
  WriteProgram(dir / "EDIT.EXE", 7700, 9);
  WriteProgram(dir / "FORMAT.COM", 4200, 10);
  fs::remove(dir / "GAME.EXE");
  ravex::testing::WriteHostFile(dir / ravex::testing::TransferHostName('C'),
                                TransferWriter(1, 2)
                                    .Batch()
                                    .Item('U', Dos("EDIT.EXE"), 7700)
                                    .Item('A', Dos("FORMAT.COM"), 4200)
                                    .Item('D', Dos("GAME.EXE"))
                                    .End()
                                    .Bytes());
  std::printf("checker: EDIT.EXE changed, FORMAT.COM added, GAME.EXE deleted (state 1 -> 2)\n");
  return 0;
}

int Show(const fs::path& dir) {
  const auto transfer = ravex::testing::ReadHostFile(dir / ravex::testing::TransferHostName('C'));
  if (transfer.size() >= 12)
    std::printf("TransferFile: %zu bytes, base state %u, current state %u\n", transfer.size(),
                transfer[0] | (transfer[1] << 8), transfer[6] | (transfer[7] << 8));
  ravex::platform::testing::TestMachineOptions options;
  options.drives = {{'C', dir.string(), false}};
  ravex::platform::testing::TestMachine tm(options);
  ravex::support::Runtime rt(tm.machine());
  ravex::tables::TableContext ctx;
  if (ravex::tables::OpenTable(rt, "C:\\RAVEXE-C.\xB0\xB0\xB0", ctx) != 0) {
    std::printf("CureTable: none\n");
    return 0;
  }
  std::printf("CureTable: state %u\n", rt.openedTableStamp.state);
  for (;;) {
    ravex::tables::RestoreInfo* info = nullptr;
    if (ravex::tables::ReadTableRecord(rt, ctx, info) != 0) break;
    std::printf("  %-16s %7d bytes, %d blocks\n", info->name, info->fileLength, info->blockCount);
    ravex::tables::ReleaseRestoreInfo(rt, info);
  }
  ravex::tables::CloseTable(rt, ctx);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ravexdemo create|update|show DIR\n");
    return 2;
  }
  const std::string command = argv[1];
  const fs::path dir = argv[2];
  if (command == "create") return Create(dir);
  if (command == "update") return Update(dir);
  if (command == "show") return Show(dir);
  std::fprintf(stderr, "ravexdemo: unknown command %s\n", argv[1]);
  return 2;
}
