// A test machine with drive C:, a recording message hook and DOS file helpers
// for the TransferFile reader.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/dos_files.h"
#include "helpers/transfer_writer.h"
#include "platform/testing/test_machine.h"
#include "support/file_ops.h"
#include "transfer/transfer_reader.h"

namespace ravex::transfer::testing {

using ravex::testing::TransferBytes;
using ravex::testing::TransferWriter;

inline const std::string kTransferPath = "C:\\RAVEXT-C.\xB0\xB0\xB0";

class TransferTest : public ::testing::Test {
 protected:
  TransferTest() : rt(tm.machine()), tr(rt) {
    rt.showMessage = [this](int16_t id) {
      shown.push_back(id);
      return int16_t{1};
    };
  }

  void WriteDosFile(const std::string& path, const TransferBytes& bytes) {
    support::SetAttributes(rt, path,
                           platform::kAttrArchive);  // a hidden file cannot be created over
    ASSERT_TRUE(ravex::testing::WriteDosFile(rt, path, bytes)) << path;
  }

  TransferBytes ReadDosFile(const std::string& path) {
    return ravex::testing::ReadDosFile(rt, path);
  }

  void Open(const TransferBytes& bytes) {
    WriteDosFile(kTransferPath, bytes);
    ASSERT_EQ(TransferOpenResult::kOpened, OpenTransferFile(tr, kTransferPath));
  }

  // Items of one list as "kind name size", ending with the code that ended it.
  std::vector<std::string> ReadList() {
    std::vector<std::string> out;
    for (;;) {
      TransferItemPtr item;
      const int16_t r = RITEM(tr, item);
      if (r != 0) {
        EXPECT_EQ(nullptr, item);
        out.push_back("=" + std::to_string(r));
        return out;
      }
      out.push_back(std::string(1, item->kind) + " " + item->Name() + " " +
                    std::to_string(item->size));
    }
  }

  platform::testing::TestMachine tm;
  support::Runtime rt;
  TransferReader tr;
  std::vector<int16_t> shown;
};

}  // namespace ravex::transfer::testing
