// The checker under test: its TransferFile read back record by record
// through the cure module's own reader, its snapshot as the writers of the
// older formats made it, and a test machine with drives C: and D: on which
// the checker runs in-process with its console captured.  The end-to-end
// tests run the real program on a disk of their own (CheckerDisk in
// e2e/normal_mode_fixture.h) and read its files back with the same reader.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "checker/check_drive.h"
#include "checker/options.h"
#include "checker/snapshot.h"
#include "platform/dos_time.h"
#include "platform/host/file_identity.h"
#include "platform/testing/test_machine.h"
#include "support/file_ops.h"
#include "support/runtime.h"
#include "transfer/transfer_reader.h"

namespace ravex::testing {

inline const std::string kTransferC = "C:\\RAVEXT-C.\xB0\xB0\xB0";
inline const std::string kSnapshotC = "C:\\RAVEXS-C.\xB0\xB0\xB0";
inline const std::string kSideC = "C:\\~RV2CURC.\xB0\xB0\xB0";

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

inline ReadRecord Cmd(char kind) {
  return ReadRecord{kind};
}

struct ReadTransferFile {
  transfer::TransferOpenResult opened = transfer::TransferOpenResult::kCannotOpen;
  uint16_t base = 0;
  uint16_t current = 0;
  std::vector<ReadRecord> records;
  int16_t error = 0;          // a reader error met on the way
  bool commandError = false;  // error came from reading a command, not an item
};

inline bool ReadTransferItems(transfer::TransferReader& tr, ReadTransferFile& out) {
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

inline ReadTransferFile ReadTransferRecords(support::Runtime& rt, const std::string& path) {
  transfer::TransferReader tr(rt);
  ReadTransferFile out;
  out.opened = transfer::OpenTransferFile(tr, path);
  if (out.opened != transfer::TransferOpenResult::kOpened) return out;
  out.base = tr.base.state;
  out.current = tr.current.state;
  for (int16_t cmd; (cmd = transfer::RCMD(tr)) != transfer::kEndOfFile;) {
    if (cmd != 'B' && cmd != 'R' && cmd != 'Z') {
      out.error = cmd;
      out.commandError = true;
      break;
    }
    out.records.push_back({static_cast<char>(cmd)});
    if (cmd != 'Z' && !ReadTransferItems(tr, out)) break;
  }
  transfer::CloseTransferFile(tr, transfer::kLeaveUnchanged);
  return out;
}

// The same as lines: "base>current", then "Z", "B", "A C:\X.COM 5", "E", or
// the reader's error code.
inline std::vector<std::string> TransferLines(const ReadTransferFile& t) {
  if (t.opened != transfer::TransferOpenResult::kOpened)
    return {"open " + std::to_string(static_cast<int>(t.opened))};
  std::vector<std::string> lines{std::to_string(t.base) + ">" + std::to_string(t.current)};
  for (const ReadRecord& r : t.records)
    lines.push_back(r.name.empty()
                        ? std::string(1, r.kind)
                        : std::string(1, r.kind) + " " + r.name + " " + std::to_string(r.size));
  if (t.error != 0)
    lines.push_back((t.commandError ? "rcmd " : "ritem ") + std::to_string(t.error));
  return lines;
}

// The item the reader should hand out for a file as DOS lists it.
inline ReadRecord ListedItem(platform::Dos& dos, char kind, const std::string& dosPath) {
  platform::FindState state;
  platform::FindData found;
  ReadRecord r{kind, dosPath};
  if (dos.FindFirst(dosPath, platform::kAttrHidden, state, found) != 0) return r;
  r.size = found.size;
  r.time = found.time;
  r.date = found.date;
  return r;
}

}  // namespace ravex::testing

namespace ravex::checker::testing {

using ravex::testing::kSideC;
using ravex::testing::kSnapshotC;
using ravex::testing::kTransferC;
inline constexpr platform::DosStamp kNow{0x6000, 0x5A21};

// A snapshot as the writers of the older formats made it (version 1 or 2),
// each entry's digest taken as it stands: a test makes it of the kind that
// format recorded (FNV-1a 64 in the first, SHA-256 or a carried FNV-1a 64
// in the second).
inline Bytes EncodeOlderSnapshot(uint16_t version, const Snapshot& s) {
  const bool first = version == kFirstSnapshotVersion;
  Bytes out;
  PutText(out, kSnapshotMagic);
  PutU16(out, version);
  PutU16(out, s.state);
  PutU32(out, static_cast<uint32_t>(s.files.size()));
  for (const FileEntry& e : s.files) {
    PutU8(out, static_cast<uint8_t>(e.name.size()));
    PutText(out, e.name);
    PutU32(out, e.size);
    PutU16(out, e.time);
    PutU16(out, e.date);
    if (first) {
      out.insert(out.end(), e.digest.begin(), e.digest.begin() + 8);
      continue;
    }
    PutU8(out, e.kind == DigestKind::kFnv1a64 ? 1 : 0);
    out.insert(out.end(), e.digest.begin(), e.digest.end());
    PutU64(out, e.id.size);
    PutU64(out, static_cast<uint64_t>(e.id.mtime));
    PutU64(out, static_cast<uint64_t>(e.id.ctime));
    PutU64(out, e.id.inode);
    PutU64(out, e.id.device);
  }
  const DigestKind check = first ? DigestKind::kFnv1a64 : DigestKind::kSha256;
  const Digest value = DigestOf(out.data(), out.size(), check);
  out.insert(out.end(), value.begin(), value.begin() + DigestSize(check));
  return out;
}

inline platform::testing::TestMachineOptions TwoDrives() {
  platform::testing::TestMachineOptions o;
  o.drives = {{'C', "", false}, {'D', "", false}};
  return o;
}

class CheckerTest : public ::testing::Test {
 public:
  CheckerTest() : tm(TwoDrives()), rt(tm.machine()) {
    identify = [this](std::string_view path, FileIdentity& id) {
      return platform::host::IdentifyFile(tm.faults().inner(), path, id);
    };
    identifyFound = [this](const platform::FindState& state, FileIdentity& id) {
      return platform::host::IdentifyFound(tm.faults().inner(), state, id);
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
    std::string text;
    char buf[4096];
    uint32_t done = 0;
    while (dos().Read(h, buf, sizeof buf, done) == 0 && done > 0) text.append(buf, done);
    dos().Close(h);
    return text;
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
    if (batch) options.batch = batch;
    out.clear();
    err.clear();
    Console console;
    console.identify = identify;
    console.identifyFound = identifyFound;
    console.out = [this](std::string_view s) { out.append(s); };
    console.err = [this](std::string_view s) { err.append(s); };
    return RunChecker(tm.machine(), options, console, kNow);
  }

  // The TransferFile as the cure module reads it (see TransferLines).
  std::vector<std::string> ReadTransfer(const std::string& path = kTransferC) {
    return ravex::testing::TransferLines(ravex::testing::ReadTransferRecords(rt, path));
  }

  platform::testing::TestMachine tm;
  support::Runtime rt;
  std::string out;
  std::string err;
  // The host's word on files, as the checker asks for it; a test may lie.
  IdentifyFn identify;
  IdentifyFoundFn identifyFound;
  unsigned jobs = 0;
  std::size_t batch = 0;  // 0: the checker's own
};

}  // namespace ravex::checker::testing
