// Feeds arbitrary bytes to the TransferFile reader and to the table work that
// consumes it.  The first byte chooses: bit 0 the content check, bits 1-2 the
// consumer (the bare reader, the update driver with its merge into a new
// table, or the creation driver).  The rest is the TransferFile.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "analysis/capture.h"
#include "maintenance/create_tables.h"
#include "maintenance/update_tables.h"
#include "platform/testing/test_machine.h"
#include "support/file_ops.h"
#include "ui/ui.h"

namespace {

using namespace ravex;

constexpr const char* kTransfer = "C:\\RAVEXT-C.\xB0\xB0\xB0";
constexpr const char* kOldTable = "C:\\OLD.TBL";
constexpr const char* kNewTable = "C:\\NEW.TBL";

void WriteFile(support::Runtime& rt, const char* path, const uint8_t* data, std::size_t size) {
  int16_t h = -1;
  if (support::CreateForWrite(rt, path, h) != 0) std::abort();
  if (size != 0 && support::WriteExact(rt, h, data, static_cast<uint32_t>(size)) != 0) std::abort();
  support::CloseFile(rt, h);
}

struct World {
  // Built once: two programs on C: and an old table holding a record captured from A.COM, which
  // every update or creation input then reads.
  World() : rt(tm.machine()), ui(rt), w(ui) {
    rt.showMessage = [](int16_t) { return int16_t{1}; };
    // Two programs the listings may name, and an old table holding one.
    std::vector<uint8_t> program(700);
    program[0] = 0xE9;
    // Bytes 1 and 2 stay zero; the rest follow i*3 modulo 256, so B.EXE, written from the first
    // 300 bytes, differs from A.COM in length only.
    for (std::size_t i = 3; i < program.size(); ++i) program[i] = static_cast<uint8_t>(i * 3);
    WriteFile(rt, "C:\\A.COM", program.data(), program.size());
    WriteFile(rt, "C:\\B.EXE", program.data(), 300);
    rt.tableStamp.state = 7;
    tables::TableContext ctx;
    if (tables::CreateTable(rt, kOldTable, ctx) != 0) std::abort();
    tables::RestoreInfoPtr info = analysis::CaptureRestoreInfo(rt, "C:\\A.COM");
    if (!info || tables::WriteTableRecord(rt, ctx, *info) != 0) std::abort();
    // The record is released before the table is finished so no heap block outlives the
    // constructor.
    info.Reset();
    if (tables::FinishTable(rt, ctx) != 0) std::abort();
  }
  platform::testing::TestMachine tm;
  support::Runtime rt;
  ui::Ui ui;
  maintenance::Workspace w;
};

World& TheWorld() {
  static World* world = new World();
  return *world;
}

void ReadEverything(World& wd) {
  transfer::TransferReader& tr = wd.w.reader;
  // The cap ends a command stream that never reaches an end or an error.
  for (int commands = 0; commands < 100000; ++commands) {
    const int16_t c = transfer::RCMD(tr);
    // End of file or any error code stops reading.
    if (c != transfer::kCmdBatch && c != transfer::kCmdRequest && c != transfer::kCmdZeroTable)
      return;
    // A zero-table command carries no item list.
    if (c == transfer::kCmdZeroTable) continue;
    for (;;) {
      transfer::TransferItemPtr item;
      const int16_t r = transfer::RITEM(tr, item);
      if (r != 0) {
        if (item) std::abort();
        // End of list moves on to the next command; any other item error ends the whole read.
        if (r != transfer::kEndOfList) return;
        break;
      }
      // Each item's name must fit the limit and end in a zero byte at its stated length.
      if (!item || item->nameLength > transfer::kMaxItemName || item->Name()[item->nameLength] != 0)
        std::abort();
    }
  }
}

void RunTableWork(World& wd, bool create) {
  maintenance::Workspace& w = wd.w;
  // The old table was made by World, so failing to open it is a fault in the harness, not in the
  // input.
  if (tables::OpenTable(wd.rt, kOldTable, w.oldTable) != 0) std::abort();
  tables::CreateTable(wd.rt, kNewTable, w.newTable);
  // An answer for the restoration-request question: do not process.
  if (wd.tm.keys().Remaining() == 0) wd.tm.Type({platform::keys::kRight, platform::keys::kEnter});
  const bool writeFailed =
      create
          ? maintenance::CreateTables(w, w.newTable, 0) == maintenance::CreateResult::kWriteFailed
          : maintenance::UpdateTables(w, false, 0) == maintenance::UpdateResult::kWriteFailed;
  // The list must be closed whatever the driver returned.
  if (w.list.open) std::abort();
  // After a write failure the new table is only closed, not finished.
  if (writeFailed) {
    tables::CloseTable(wd.rt, w.newTable);
  } else {
    tables::FinishTable(wd.rt, w.newTable);
  }
  tables::CloseTable(wd.rt, w.oldTable);
  // Cleared so a stop requested during this input does not carry into the next one.
  wd.rt.stopCode = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  World& wd = TheWorld();
  wd.rt.settings.contentCheck = data[0] & 1;
  WriteFile(wd.rt, kTransfer, data + 1, size - 1);

  const uint64_t heapBefore = wd.rt.heap().InUse();
  if (transfer::OpenTransferFile(wd.w.reader, kTransfer) == transfer::TransferOpenResult::kOpened) {
    // Bits 1-2: 1 runs the update driver, 2 the creation driver, 0 and 3 only read the listings.
    switch ((data[0] >> 1) & 3) {
      case 1:
        RunTableWork(wd, false);
        break;
      case 2:
        RunTableWork(wd, true);
        break;
      default:
        ReadEverything(wd);
        break;
    }
    transfer::CloseTransferFile(wd.w.reader, transfer::kLeaveUnchanged);
  }
  // Every file the harness or the drivers opened must be closed again before the next input.
  if (wd.w.reader.IsOpen() || wd.w.oldTable.IsOpen() || wd.w.newTable.IsOpen()) std::abort();
  if (wd.rt.heap().InUse() != heapBefore) std::abort();
  return 0;
}
