#include "check_drive.h"

#include <algorithm>

#include "analysis/classify.h"
#include "dos_file.h"
#include "plan.h"
#include "scan.h"
#include "tables/table_names.h"

namespace ravex::checker {

namespace {

using platform::Dos;

constexpr std::size_t kMarkAt = 5;
constexpr uint8_t kFindAll =
    platform::kAttrHidden | platform::kAttrSystem | platform::kAttrDirectory;

struct DriveFiles {
  std::string dir;
  std::string transfer;
  std::string side;
  std::string snapshot;
};

enum class Found { kMissing, kDamaged, kOk, kError };

// DOS gives one code for every critical error that was answered with Fail;
// the handler keeps what really happened so that the message can say it.
struct CriticalNote {
  uint16_t error = platform::kErrGeneralFailure;
};

uint16_t ErrorOfCritical(uint8_t code) {
  switch (code) {
    case platform::kCritWriteProtect:
      return platform::kErrWriteProtect;
    case platform::kCritNotReady:
      return platform::kErrNotReady;
    case platform::kCritWriteFault:
      return platform::kErrWriteFault;
    case platform::kCritReadFault:
      return platform::kErrReadFault;
    default:
      return platform::kErrGeneralFailure;
  }
}

// Installs a handler that fails every critical error (nobody is asked:
// the checker runs unattended) and puts the old one back at the end.
class CriticalScope {
 public:
  CriticalScope(Dos& dos, CriticalNote& note) : dos_(dos), old_(dos.GetCriticalErrorHandler()) {
    dos.SetCriticalErrorHandler([&note](uint8_t code, uint8_t, uint8_t) {
      note.error = ErrorOfCritical(code);
      return platform::CriticalAnswer::kFail;
    });
  }
  ~CriticalScope() { dos_.SetCriticalErrorHandler(old_); }
  CriticalScope(const CriticalScope&) = delete;
  CriticalScope& operator=(const CriticalScope&) = delete;

 private:
  Dos& dos_;
  platform::CriticalErrorHandler old_;
};

class Reporter {
 public:
  Reporter(const Console& console, char drive, const CriticalNote& note)
      : console_(console), drive_(drive), note_(note) {}
  std::string Why(uint16_t rc) const {
    return DescribeError(rc == platform::kErrFail ? note_.error : rc);
  }
  void Say(const std::string& text) const { Emit(console_.out, "", text); }
  void Warn(const std::string& text) const { Emit(console_.err, "ravexchk: warning: ", text); }
  int Fail(const std::string& text) const {
    Emit(console_.err, "ravexchk: error: ", text);
    return 1;
  }

 private:
  void Emit(const std::function<void(std::string_view)>& sink, const std::string& lead,
            const std::string& text) const {
    if (sink) sink(lead + std::string{drive_, ':', ' '} + text + "\n");
  }
  const Console& console_;
  char drive_;
  const CriticalNote& note_;
};

bool MakeDriveFiles(const support::Runtime& rt, const Options& o, char d, DriveFiles& f) {
  const bool personal = !o.tableDir.empty();
  tables::DrivePaths p;
  const int16_t type = personal ? tables::kPersonalTables : tables::kGeneralTables;
  if (!tables::BuildDrivePaths(rt, type, o.tableDir, d, p)) return false;
  f.dir = personal ? o.tableDir : std::string{d, ':', '\\'};
  f.transfer = p.transfer;
  f.side = p.sideFile;
  f.snapshot = f.dir + SnapshotFileName(rt, d);
  return f.snapshot.size() <= tables::kMaxTablePath;
}

Found Load(Dos& dos, const std::string& path, uint32_t limit, Bytes& bytes, uint16_t& rc) {
  rc = ReadWholeFile(dos, path, limit, bytes);
  if (rc == platform::kErrFileNotFound || rc == platform::kErrPathNotFound) return Found::kMissing;
  if (rc == kErrTooLarge) return Found::kDamaged;
  return rc ? Found::kError : Found::kOk;
}

// Fills previous; false (reported) when a file exists but cannot be read.
bool LoadPrevious(Dos& dos, const DriveFiles& f, char drive, const Reporter& r,
                  Previous& previous) {
  Bytes bytes;
  uint16_t rc = 0;
  Found found = Load(dos, f.snapshot, kMaxSnapshotBytes, bytes, rc);
  if (found == Found::kError) {
    r.Fail("cannot read " + f.snapshot + ": " + r.Why(rc));
    return false;
  }
  previous.snapshotOk = found == Found::kOk && DecodeSnapshot(bytes, drive, previous.snapshot);
  if (found != Found::kMissing && !previous.snapshotOk)
    r.Warn("snapshot " + f.snapshot + " is damaged; the drive is listed afresh");
  found = Load(dos, f.transfer, kMaxTransferBytes, bytes, rc);
  if (found == Found::kError) {
    r.Fail("cannot read " + f.transfer + ": " + r.Why(rc));
    return false;
  }
  previous.transferOk = found == Found::kOk && ParseTransfer(bytes, previous.transfer);
  if (found != Found::kMissing && !previous.transferOk)
    r.Warn("TransferFile " + f.transfer + " is damaged; the drive is listed afresh");
  return true;
}

void ReportScan(const ScanResult& scan, const Reporter& r) {
  for (const std::string& path : scan.tooLong)
    r.Warn(path + ": path longer than 100 characters, not listed");
  for (const ScanProblem& p : scan.unreadable)
    r.Warn(p.path + ": " + r.Why(p.error) + ", not checked");
  for (const std::string& dir : scan.loops)
    r.Warn(dir + ": lists the same as a directory above it (a link?), not checked again");
}

int Write(Dos& dos, const std::string& path, const Bytes& bytes, const Reporter& r) {
  if (const uint16_t rc = WriteWholeFile(dos, path, bytes))
    return r.Fail("cannot write " + path + ": " + r.Why(rc));
  return 0;
}

// The TransferFile first: should the run stop before the snapshot is
// written, the two no longer agree and the next run lists the drive afresh.
int Execute(Dos& dos, const DriveFiles& f, const Plan& plan, const Reporter& r) {
  if (plan.writeTransfer && Write(dos, f.transfer, plan.transfer, r)) return 1;
  if (plan.request) {
    if (Write(dos, f.side, plan.side, r)) return 1;
  } else if (plan.writeTransfer) {
    if (const uint16_t rc = DeleteIfExists(dos, f.side))
      return r.Fail("cannot delete the old side file " + f.side + ": " + r.Why(rc));
  }
  if (plan.writeSnapshot && Write(dos, f.snapshot, EncodeSnapshot(plan.snapshot), r)) return 1;
  return 0;
}

void Summarise(const DriveFiles& f, const Plan& plan, const Reporter& r) {
  const std::string states =
      " (state " + std::to_string(plan.base) + " -> " + std::to_string(plan.state) + ")";
  const Comparison& c = plan.comparison;
  if (plan.full) {
    r.Say(std::to_string(plan.snapshot.files.size()) + " files listed afresh in " + f.transfer +
          states);
  } else if (plan.writeSnapshot) {
    r.Say(std::to_string(c.added) + " added, " + std::to_string(c.deleted) + " deleted, " +
          std::to_string(c.changed) + " changed, written to " + f.transfer + states);
  } else {
    r.Say(std::string("no changes") +
          (plan.droppedRequest ? "; the old restoration request was removed" : "") + " (state " +
          std::to_string(plan.state) + ")");
  }
  if (plan.request)
    r.Say(std::to_string(c.request.size()) +
          " changed executables not accepted; restoration request for ravexcm /R, display names "
          "in " +
          f.side);
}

// A file (or a directory's files) that could not be read this time is
// neither deleted nor changed as far as anyone can tell: it keeps what the
// snapshot knows of it.
void KeepUnreadable(const Previous& previous, ScanResult& scan) {
  if (!previous.snapshotOk || scan.unreadable.empty()) return;
  const auto byName = [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; };
  for (const ScanProblem& p : scan.unreadable) {
    const bool directory = p.path.ends_with('\\');
    for (const FileEntry& e : previous.snapshot.files) {
      if (directory ? !e.name.starts_with(p.path) : e.name != p.path) continue;
      scan.files.insert(std::lower_bound(scan.files.begin(), scan.files.end(), e, byName), e);
    }
  }
}

bool TableDirExists(Dos& dos, const std::string& dir) {
  platform::FindState state;
  platform::FindData found;
  const uint16_t rc = dos.FindFirst(dir + "*.*", kFindAll, state, found);
  return rc == platform::kErrNone || rc == platform::kErrNoMoreFiles;
}

CompareRules Rules(support::Runtime& rt, const Options& o) {
  CompareRules rules;
  rules.cure = o.cure;
  rules.isExecutable = [&rt](const FileEntry& e) {
    std::string name = e.name;
    return (analysis::ClassifyFile(rt, name) & analysis::kKindExecutable) != 0;
  };
  return rules;
}

}  // namespace

std::string SnapshotFileName(const support::Runtime& rt, char drive) {
  std::string prefix = rt.tableNames.transferPrefix;
  prefix[kMarkAt] = 'S';
  return prefix + drive + rt.tableNames.suffix;
}

bool IsOwnFile(const support::Runtime& rt, std::string_view tableDir, std::string_view path) {
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return false;
  const std::string_view dir = path.substr(0, slash + 1), name = path.substr(slash + 1);
  if (dir.size() != 3 && dir != tableDir) return false;
  const auto& pattern = rt.tableNames;
  const auto prefixed = [&](std::string_view prefix, std::string_view suffix) {
    return name.size() == prefix.size() + 1 + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix);
  };
  std::string snapshotPrefix = pattern.transferPrefix;
  snapshotPrefix[kMarkAt] = 'S';
  return prefixed(pattern.tablePrefix, pattern.suffix) ||
         prefixed(pattern.tablePrefix, tables::kNewTableSuffix) ||
         prefixed(pattern.transferPrefix, pattern.suffix) ||
         prefixed(snapshotPrefix, pattern.suffix) ||
         prefixed(tables::kSideFilePrefix, tables::kSideFileSuffix);
}

int CheckDrive(platform::Machine& machine, const Options& options, char drive,
               const Console& console, platform::DosStamp now) {
  support::Runtime rt(machine);
  Dos& dos = machine.dos();
  CriticalNote note;
  const CriticalScope critical(dos, note);
  const Reporter r(console, drive, note);
  DriveFiles files;
  if (!MakeDriveFiles(rt, options, drive, files))
    return r.Fail("the table directory " + options.tableDir + " is too long");
  if (!options.tableDir.empty() && !TableDirExists(dos, options.tableDir))
    return r.Fail("the table directory " + options.tableDir + " does not exist");
  ScanHooks hooks;
  hooks.excluded = [&](std::string_view path) { return IsOwnFile(rt, options.tableDir, path); };
  hooks.progress = console.progress;
  ScanResult scan;
  const uint16_t rc = ScanDrive(dos, drive, hooks, scan);
  if (console.progress) console.progress(0);
  if (rc) return r.Fail(r.Why(rc));
  ReportScan(scan, r);
  Previous previous;
  if (!LoadPrevious(dos, files, drive, r, previous)) return 1;
  KeepUnreadable(previous, scan);
  const Plan plan = MakePlan(previous, scan.files, Rules(rt, options), now);
  if (Execute(dos, files, plan, r)) return 1;
  Summarise(files, plan, r);
  return 0;
}

int RunChecker(platform::Machine& machine, const Options& options, const Console& console,
               platform::DosStamp now) {
  int result = 0;
  for (char d : options.drives) result |= CheckDrive(machine, options, d, console, now);
  return result;
}

}  // namespace ravex::checker
