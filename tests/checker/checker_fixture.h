// A test machine with drives C: and D:, DOS helpers to lay out files, a
// checker run with its console captured, and the TransferFile read back
// through the cure module's own reader.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_drive.h"
#include "options.h"
#include "platform/dos_time.h"
#include "platform/host/file_identity.h"
#include "platform/testing/test_machine.h"
#include "support/file_ops.h"
#include "support/runtime.h"
#include "transfer/transfer_reader.h"

namespace ravex::checker::testing {

inline const std::string kTransferC = "C:\\RAVEXT-C.\xB0\xB0\xB0";
inline const std::string kSnapshotC = "C:\\RAVEXS-C.\xB0\xB0\xB0";
inline const std::string kSideC = "C:\\~RV2CURC.\xB0\xB0\xB0";
inline constexpr platform::DosStamp kNow{0x6000, 0x5A21};

inline platform::testing::TestMachineOptions TwoDrives() {
  platform::testing::TestMachineOptions o;
  o.drives = {{'C', "", false}, {'D', "", false}};
  return o;
}

class CheckerTest : public ::testing::Test {
 public:
  CheckerTest() : tm(TwoDrives()), rt(tm.machine()) {
    identify = [this](std::string_view path, FileIdentity& out) {
      return platform::host::IdentifyFile(tm.faults().inner(), path, out);
    };
    identifyFound = [this](const platform::FindState& state, FileIdentity& out) {
      return platform::host::IdentifyFound(tm.faults().inner(), state, out);
    };
  }

  platform::Dos& dos() { return tm.machine().dos(); }

  // Creates directories on the way; the file gets the given DOS stamp.
  void Put(const std::string& path, const std::string& content, uint16_t time = 0x1000,
           uint16_t date = 0x5821) {
    for (std::size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
      std::filesystem::create_directories(HostPath(path.substr(0, at)));
    int16_t h = -1;
    ASSERT_EQ(0, dos().Create(path, platform::kAttrArchive, h)) << path;
    uint32_t done = 0;
    ASSERT_EQ(0, dos().Write(h, content.data(), static_cast<uint32_t>(content.size()), done));
    ASSERT_EQ(0, dos().SetFileTime(h, time, date));
    ASSERT_EQ(0, dos().Close(h));
  }

  std::string Get(const std::string& path) {
    int16_t h = -1;
    if (dos().Open(path, platform::kAccessRead, h) != 0) return "<missing>";
    std::string out;
    char buf[4096];
    uint32_t done = 0;
    while (dos().Read(h, buf, sizeof buf, done) == 0 && done > 0) out.append(buf, done);
    dos().Close(h);
    return out;
  }

  bool Exists(const std::string& path) {
    uint8_t attr = 0;
    return dos().GetAttributes(path, attr) == 0;
  }

  // The host directory behind a DOS path without wildcards (for mkdir only).
  std::filesystem::path HostPath(const std::string& dosPath) {
    std::string rest = dosPath.substr(3);
    for (char& c : rest)
      if (c == '\\') c = '/';
    return tm.HostDir(dosPath[0]) / rest;
  }

  // Runs the checker with the given arguments; returns its result.
  int Run(const std::vector<std::string>& args) {
    Options options;
    std::string error;
    if (!ParseOptions(args, options, error)) {
      ADD_FAILURE() << error;
      return -1;
    }
    options.jobs = jobs;
    out.clear();
    err.clear();
    Console console;
    console.identify = identify;
    console.identifyFound = identifyFound;
    console.out = [this](std::string_view s) { out.append(s); };
    console.err = [this](std::string_view s) { err.append(s); };
    return RunChecker(tm.machine(), options, console, kNow);
  }

  // The TransferFile as the cure module reads it: "base>current", then
  // one line per record ("Z", "B", "A C:\X.COM 5", "E"), or the reader's
  // error code.
  std::vector<std::string> ReadTransfer(const std::string& path = kTransferC) {
    transfer::TransferReader tr(rt);
    const int16_t opened = transfer::OpenTransferFile(tr, path);
    if (opened != 0) return {"open " + std::to_string(opened)};
    std::vector<std::string> lines{std::to_string(tr.base.state) + ">" +
                                   std::to_string(tr.current.state)};
    for (;;) {
      const int16_t cmd = transfer::RCMD(tr);
      if (cmd == transfer::kEndOfFile) break;
      if (cmd != 'B' && cmd != 'R' && cmd != 'Z') {
        lines.push_back("rcmd " + std::to_string(cmd));
        break;
      }
      lines.push_back(std::string(1, static_cast<char>(cmd)));
      if (cmd != 'Z' && !ReadItems(tr, lines)) break;
    }
    transfer::CloseTransferFile(tr, transfer::kLeaveUnchanged);
    return lines;
  }

  platform::testing::TestMachine tm;
  support::Runtime rt;
  std::string out;
  std::string err;
  // The host's word on files, as the checker asks for it; a test may lie.
  IdentifyFn identify;
  IdentifyFoundFn identifyFound;
  unsigned jobs = 0;

 private:
  bool ReadItems(transfer::TransferReader& tr, std::vector<std::string>& lines) {
    for (;;) {
      transfer::TransferItemPtr item;
      const int16_t r = transfer::RITEM(tr, item);
      if (r == transfer::kEndOfList) {
        lines.push_back("E");
        return true;
      }
      if (r != 0) {
        lines.push_back("ritem " + std::to_string(r));
        return false;
      }
      lines.push_back(std::string(1, item->kind) + " " + item->Name() + " " +
                      std::to_string(item->size));
    }
  }
};

}  // namespace ravex::checker::testing
