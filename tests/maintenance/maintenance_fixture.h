// A test machine with a Ui and a Workspace on it; messages are recorded
// instead of shown, questions are answered by the key script.  Helpers write
// TransferFiles and executables through DOS and read tables back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/capture.h"
#include "helpers/transfer_writer.h"
#include "maintenance/workspace.h"
#include "platform/testing/test_machine.h"
#include "support/file_ops.h"
#include "tables/table_context.h"
#include "ui/ui.h"

namespace ravex::maintenance::testing {

using ravex::testing::TransferBytes;
using ravex::testing::TransferWriter;

inline const std::string kTransferPath = "C:\\RAVEXT-C.\xB0\xB0\xB0";
inline const std::string kOldTablePath = "C:\\OLD.TBL";
inline const std::string kNewTablePath = "C:\\NEW.TBL";

class MaintenanceTest : public ::testing::Test {
 protected:
  explicit MaintenanceTest(platform::testing::TestMachineOptions options = {})
      : tm(std::move(options)), rt(tm.machine()), ui(rt), w(ui) {
    rt.showMessage = [this](int16_t id) {
      shown.push_back(id);
      return int16_t{1};
    };
  }

  ~MaintenanceTest() override {
    transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);
    if (w.list.open) ListClear(w.list);
    tables::CloseTable(rt, w.oldTable);
    tables::CloseTable(rt, w.newTable);
  }

  void WriteDosFile(const std::string& path, const TransferBytes& bytes) {
    int16_t h = -1;
    support::SetAttributes(rt, path, platform::kAttrArchive);
    ASSERT_EQ(0, support::CreateForWrite(rt, path, h));
    if (!bytes.empty()) {
      ASSERT_EQ(0, support::WriteExact(rt, h, bytes.data(), static_cast<uint32_t>(bytes.size())));
    }
    support::CloseFile(rt, h);
  }

  // A small COM program whose bytes depend on seed, so captures differ.
  void WriteProgram(const std::string& path, uint8_t seed, std::size_t length = 600) {
    TransferBytes b(length);
    b[0] = 0xE9;
    b[1] = 0x20;
    b[2] = 0x00;
    for (std::size_t i = 3; i < length; ++i) b[i] = static_cast<uint8_t>(i * 7 + seed);
    WriteDosFile(path, b);
  }

  void OpenTransfer(const TransferBytes& bytes) {
    WriteDosFile(kTransferPath, bytes);
    ASSERT_EQ(transfer::TransferOpenResult::kOpened,
              transfer::OpenTransferFile(w.reader, kTransferPath));
  }

  // A table of captures of the given files (which must exist), in this order.
  void WriteTableOf(const std::string& path, const std::vector<std::string>& files) {
    tables::TableContext ctx;
    ASSERT_EQ(0, tables::CreateTable(rt, path, ctx));
    for (const std::string& f : files) {
      tables::RestoreInfoPtr info = analysis::CaptureRestoreInfo(rt, f);
      ASSERT_TRUE(info) << f;
      ASSERT_EQ(0, tables::WriteTableRecord(rt, ctx, *info));
    }
    ASSERT_EQ(0, tables::FinishTable(rt, ctx));
  }

  // "NAME length" per record; "!" + code when the reader stops on damage.
  std::vector<std::string> ReadTableOf(const std::string& path) {
    std::vector<std::string> out;
    tables::TableContext ctx;
    if (tables::OpenTable(rt, path, ctx) != 0) return {"no table"};
    for (;;) {
      tables::RestoreInfoPtr info;
      const int16_t r = tables::ReadTableRecord(rt, ctx, info);
      if (r != 0) {
        if (r != 1) out.push_back("!" + std::to_string(r));
        break;
      }
      out.push_back(std::string(info->name) + " " + std::to_string(info->fileLength));
    }
    tables::CloseTable(rt, ctx);
    return out;
  }

  // The ChangeList as "kind name size", in its order.
  std::vector<std::string> ListEntries() {
    std::vector<std::string> out;
    for (int32_t n = ListRewind(w.list); n > 0; --n) {
      const transfer::TransferItem* item = ListNext(w.list);
      if (!item) break;
      out.push_back(std::string(1, item->kind) + " " + item->Name() + " " +
                    std::to_string(item->size));
    }
    return out;
  }

  platform::testing::TestMachine tm;
  support::Runtime rt;
  ui::Ui ui;
  Workspace w;
  std::vector<int16_t> shown;
};

}  // namespace ravex::maintenance::testing
