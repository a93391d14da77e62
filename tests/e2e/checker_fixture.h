// The checker and the cure module on one temporary drive, with the
// checker's TransferFile read back record by record through the cure
// module's own reader.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "normal_mode_fixture.h"
#include "platform/cp866.h"
#include "support/file_ops.h"
#include "transfer/transfer_reader.h"

namespace ravex::testing {

// One record as the reader hands it out; commands and end records have only
// their letter.
struct ReadRecord {
  char kind = 0;
  std::string name;
  uint32_t size = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  friend bool operator==(const ReadRecord&, const ReadRecord&) = default;
};

inline void PrintTo(const ReadRecord& r, std::ostream* os) {
  *os << r.kind << " " << r.name << " " << r.size << " " << r.time << "/" << r.date;
}

struct ReadTransferFile {
  int16_t opened = -1;
  uint16_t base = 0;
  uint16_t current = 0;
  std::vector<ReadRecord> records;
  int16_t error = 0;  // a reader error met on the way
};

class CheckerDisk : public NormalModeDisk {
 public:
  RunResult Check(std::vector<std::string> args = {"C:"}) {
    run().Keys("");
    return run().Run(RAVEXCHK_PATH, args);
  }

  ReadTransferFile ReadTransfer() {
    platform::testing::TestMachine tm(Options());
    support::Runtime rt(tm.machine());
    transfer::TransferReader tr(rt);
    ReadTransferFile out;
    out.opened = static_cast<int16_t>(transfer::OpenTransferFile(tr, "C:\\RAVEXT-C.\xB0\xB0\xB0"));
    if (out.opened != 0) return out;
    out.base = tr.base.state;
    out.current = tr.current.state;
    for (int16_t cmd; (cmd = transfer::RCMD(tr)) != transfer::kEndOfFile;) {
      if (cmd != 'B' && cmd != 'R' && cmd != 'Z') {
        out.error = cmd;
        break;
      }
      out.records.push_back({static_cast<char>(cmd)});
      if (cmd != 'Z' && !ReadItems(tr, out)) break;
    }
    transfer::CloseTransferFile(tr, transfer::kLeaveUnchanged);
    return out;
  }

  // The item the reader should hand out for a file as DOS lists it.
  ReadRecord ItemFor(char kind, const std::string& dosPath) {
    platform::testing::TestMachine tm(Options());
    platform::FindState state;
    platform::FindData found;
    ReadRecord r{kind, dosPath};
    if (tm.machine().dos().FindFirst(dosPath, platform::kAttrHidden, state, found) != 0) return r;
    r.size = found.size;
    r.time = found.time;
    r.date = found.date;
    return r;
  }

 private:
  platform::testing::TestMachineOptions Options() {
    platform::testing::TestMachineOptions o;
    o.drives = {{'C', dir().string(), false}};
    return o;
  }

  static bool ReadItems(transfer::TransferReader& tr, ReadTransferFile& out) {
    for (;;) {
      transfer::TransferItemPtr item;
      const int16_t r = transfer::RITEM(tr, item);
      if (r == transfer::kEndOfList) {
        out.records.push_back({'E'});
        return true;
      }
      if (r != 0) {
        out.error = r;
        return false;
      }
      out.records.push_back({item->kind, item->Name(), item->size, item->time, item->date});
    }
  }
};

inline ReadRecord Cmd(char kind) {
  return ReadRecord{kind};
}

}  // namespace ravex::testing
