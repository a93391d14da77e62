// A sample disk for the cure module's main job: programs written on the host,
// a TransferFile from the test writer or the checker, and the CureTable and
// TransferFile read back through a test machine mounted on the same directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "helpers/checker_fixture.h"
#include "helpers/run_binary.h"
#include "helpers/transfer_writer.h"
#include "platform/testing/test_machine.h"
#include "support/file_ops.h"
#include "tables/table_context.h"

namespace ravex::testing {

// Texts of the messages the main job shows, as the screen dump has them.
inline const std::string kTextNoTable = "Таблица Ravex Cure Module отсутствует или повреждена!";
inline const std::string kTextNothingPrepared = "Не обнаружен файл передачи информации от Ravex!";
inline const std::string kTextDoesNotFit = "Файл передачи информации не соответствует";
inline const std::string kTextDamaged = "Файл передачи информации поврежден!";
inline const std::string kTextProcessed = "Файл пеpедачи инфоpмации обpаботан.";

class NormalModeDisk {
 public:
  NormalModeDisk() : c_(run_.Mount('C')) {}

  const std::filesystem::path& dir() const { return c_; }
  HeadlessRun& run() { return run_; }

  // A small COM program whose bytes depend on seed.
  void WriteProgram(const std::string& name, uint8_t seed, std::size_t length) {
    TransferBytes b(length);
    b[0] = 0xE9;
    b[1] = 0x20;
    b[2] = 0x00;
    for (std::size_t i = 3; i < length; ++i) b[i] = static_cast<uint8_t>(i * 13 + seed);
    WriteHostFile(c_ / name, b);
  }
  void WriteTransfer(const TransferBytes& bytes) { WriteHostFile(TransferPath(), bytes); }
  TransferBytes Transfer() const { return ReadHostFile(TransferPath()); }
  std::filesystem::path TransferPath() const { return c_ / TransferHostName('C'); }
  bool HasTable() const { return std::filesystem::exists(c_ / TableHostName('C')); }
  bool HasNewTable() const { return std::filesystem::exists(c_ / NewTableHostName('C')); }

  RunResult Run(const std::string& keys, std::vector<std::string> args = {"/C", "C:"}) {
    run_.Keys(keys);
    return run_.Run(RAVEXCM_PATH, args);
  }

  // The table's records as "NAME length", and its state number.  A table
  // elsewhere is named by its DOS path, with D: mounted on dDir.
  std::vector<std::string> TableRecords(uint16_t* state = nullptr,
                                        const std::string& path = "C:\\RAVEXE-C.\xB0\xB0\xB0",
                                        const std::filesystem::path& dDir = {}) {
    platform::testing::TestMachineOptions options;
    options.drives = {{'C', c_.string(), false}};
    if (!dDir.empty()) options.drives.push_back({'D', dDir.string(), false});
    platform::testing::TestMachine tm(options);
    support::Runtime rt(tm.machine());
    tables::TableContext ctx;
    if (tables::OpenTable(rt, path, ctx) != 0) return {"no table"};
    if (state) *state = rt.openedTableStamp.state;
    std::vector<std::string> out;
    for (;;) {
      tables::RestoreInfoPtr info;
      const int16_t r = tables::ReadTableRecord(rt, ctx, info);
      if (r != 0) {
        if (r != 1) out.push_back("damaged");
        break;
      }
      out.push_back(std::string(info->name) + " " + std::to_string(info->fileLength));
    }
    tables::CloseTable(rt, ctx);
    return out;
  }

  // DOS attributes of the TransferFile (-1 when it is missing); set them with attr >= 0.
  int16_t TransferAttributes(int attr = -1) {
    platform::testing::TestMachineOptions options;
    options.drives = {{'C', c_.string(), false}};
    platform::testing::TestMachine tm(options);
    support::Runtime rt(tm.machine());
    const std::string path = "C:\\RAVEXT-C.\xB0\xB0\xB0";
    if (attr >= 0) support::SetAttributes(rt, path, static_cast<uint8_t>(attr));
    return support::GetAttributes(rt, path);
  }

  static bool Shows(const RunResult& r, const std::string& text) {
    return r.screen.find(text) != std::string::npos;
  }

 private:
  HeadlessRun run_;
  std::filesystem::path c_;
};

// The same disk, prepared by the checker program.
class CheckerDisk : public NormalModeDisk {
 public:
  RunResult Check(std::vector<std::string> args = {"C:"}) {
    run().Keys("");
    return run().Run(RAVEXCHK_PATH, args);
  }

  ReadTransferFile ReadTransfer() {
    platform::testing::TestMachine tm(Options());
    support::Runtime rt(tm.machine());
    return ReadTransferRecords(rt, kTransferC);
  }

  // The item the reader should hand out for a file as DOS lists it.
  ReadRecord ItemFor(char kind, const std::string& dosPath) {
    platform::testing::TestMachine tm(Options());
    return ListedItem(tm.machine().dos(), kind, dosPath);
  }

 private:
  platform::testing::TestMachineOptions Options() {
    platform::testing::TestMachineOptions o;
    o.drives = {{'C', dir().string(), false}};
    return o;
  }
};

}  // namespace ravex::testing
