// A test machine with a recording message hook, and file helpers that go
// through DOS like the program does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/dos_files.h"
#include "platform/testing/test_machine.h"
#include "support/file_ops.h"
#include "table_builder.h"
#include "tables/table_context.h"

namespace ravex::tables::testing {

class TablesTest : public ::testing::Test {
 protected:
  explicit TablesTest(platform::testing::TestMachineOptions options = {})
      : tm(std::move(options)), rt(tm.machine()) {
    rt.showMessage = [this](int16_t id) {
      shown.push_back(id);
      return int16_t{1};
    };
    rt.showWarningName = [this](std::string_view name) { warned.emplace_back(name); };
  }

  void WriteDosFile(const std::string& path, const Bytes& bytes) {
    support::SetAttributes(rt, path,
                           platform::kAttrArchive);  // a hidden file cannot be created over
    ASSERT_TRUE(ravex::testing::WriteDosFile(rt, path, bytes)) << path;
  }

  Bytes ReadDosFile(const std::string& path) { return ravex::testing::ReadDosFile(rt, path); }

  // Writes a whole table with the program's writer; false on any failure.
  bool WriteTable(const std::string& path, const std::vector<TestRecord>& records) {
    TableContext ctx;
    if (CreateTable(rt, path, ctx) != 0) return false;
    for (const auto& r : records) {
      RestoreInfoPtr info = MakeRestoreInfo(rt, r);
      const int16_t w = WriteTableRecord(rt, ctx, *info);
      if (w != 0) {
        CloseTable(rt, ctx);
        return false;
      }
    }
    return FinishTable(rt, ctx) == 0;
  }

  // Reads records until the reader stops; gives OpenTable's result if it
  // failed, else the last ReadTableRecord result.
  int16_t ReadTable(const std::string& path, std::vector<TestRecord>& records) {
    TableContext ctx;
    const int16_t open = OpenTable(rt, path, ctx);
    if (open != 0) {
      EXPECT_FALSE(ctx.IsOpen());
      return static_cast<int16_t>(100 + open);
    }
    int16_t r = 0;
    for (;;) {
      RestoreInfoPtr info;
      r = ReadTableRecord(rt, ctx, info);
      if (r != 0) {
        EXPECT_FALSE(info);
        break;
      }
      records.push_back(FromRestoreInfo(*info));
    }
    EXPECT_EQ(0, CloseTable(rt, ctx));
    return r;
  }

  platform::testing::TestMachine tm;
  support::Runtime rt;
  std::vector<int16_t> shown;
  std::vector<std::string> warned;
};

}  // namespace ravex::tables::testing
