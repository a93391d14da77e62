// A test machine with drive C:, a recording message hook and DOS file helpers
// for the TransferFile reader.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    int16_t h = -1;
    support::SetAttributes(rt, path, platform::kAttrArchive);
    ASSERT_EQ(0, support::CreateForWrite(rt, path, h));
    ASSERT_EQ(0, support::WriteExact(rt, h, bytes.data(), static_cast<uint32_t>(bytes.size())));
    support::CloseFile(rt, h);
  }

  TransferBytes ReadDosFile(const std::string& path) {
    int16_t h = -1;
    if (support::OpenForRead(rt, path, h) != 0) return {};
    int32_t len = 0;
    support::GetFileLength(rt, h, len);
    TransferBytes b(static_cast<std::size_t>(len));
    if (len > 0) support::ReadExact(rt, h, b.data(), static_cast<uint32_t>(len));
    support::CloseFile(rt, h);
    return b;
  }

  void Open(const TransferBytes& bytes) {
    WriteDosFile(kTransferPath, bytes);
    ASSERT_EQ(0, OpenTransferFile(tr, kTransferPath));
  }

  // Items of one list as "kind name size", ending with the code that ended it.
  std::vector<std::string> ReadList() {
    std::vector<std::string> out;
    for (;;) {
      TransferItem* item = nullptr;
      const int16_t r = RITEM(tr, item);
      if (r != 0) {
        EXPECT_EQ(nullptr, item);
        out.push_back("=" + std::to_string(r));
        return out;
      }
      out.push_back(std::string(1, item->kind) + " " + item->Name() + " " +
                    std::to_string(item->size));
      ReleaseTransferItem(rt, item);
    }
  }

  platform::testing::TestMachine tm;
  support::Runtime rt;
  TransferReader tr;
  std::vector<int16_t> shown;
};

}  // namespace ravex::transfer::testing
