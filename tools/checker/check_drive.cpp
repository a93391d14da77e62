#include "checker/check_drive.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "analysis/classify.h"
#include "checker/commit.h"
#include "checker/digest_files.h"
#include "checker/dos_file.h"
#include "checker/plan.h"
#include "checker/scan.h"
#include "tables/table_names.h"

namespace ravex::checker {

namespace {

using platform::Dos;

constexpr std::size_t kMarkAt = 5;
constexpr uint8_t kFindAll =
    platform::kAttrHidden | platform::kAttrSystem | platform::kAttrDirectory;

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
  f.transferTemp = TemporaryName(f.transfer);
  f.sideTemp = TemporaryName(f.side);
  f.snapshotTemp = TemporaryName(f.snapshot);
  return f.snapshot.size() <= tables::kMaxTablePath &&
         f.snapshotTemp.size() <= tables::kMaxTablePath;
}

Found Load(Dos& dos, const std::string& path, uint32_t limit, Bytes& bytes, uint16_t& rc) {
  rc = ReadWholeFile(dos, path, limit, bytes);
  if (rc == platform::kErrFileNotFound || rc == platform::kErrPathNotFound) return Found::kMissing;
  if (rc == kErrTooLarge) return Found::kDamaged;
  return rc ? Found::kError : Found::kOk;
}

// The TransferFile's changes are let go until they are needed; they are then
// read again from the same file, which must still hold exactly the stamps,
// changes and requests read first (else another program wrote it meanwhile,
// and nothing is built on it).
void LetGoOfChanges(Dos& dos, const DriveFiles& f, Previous& previous) {
  ExistingTransfer& t = previous.transfer;
  if (t.changes.empty()) return;
  previous.changesLetGo = true;
  previous.changesSize = t.changes.size();
  const Digest digest = DigestOf(t.changes.data(), t.changes.size());
  Bytes().swap(t.changes);
  previous.readChanges = [&dos, &f, &t, digest, size = previous.changesSize](Bytes& out) {
    Bytes bytes;
    if (ReadWholeFile(dos, f.transfer, kMaxTransferBytes, bytes) != platform::kErrNone)
      return false;
    Bytes head;
    PutStamp(head, t.base);
    PutStamp(head, t.current);
    if (bytes.size() != transfer::kTransferHeaderSize + size + t.requests.size() ||
        !std::equal(head.begin(), head.end(), bytes.begin()) ||
        !std::equal(t.requests.begin(), t.requests.end(), bytes.end() - t.requests.size()) ||
        DigestOf(bytes.data() + transfer::kTransferHeaderSize, size) != digest)
      return false;
    bytes.resize(transfer::kTransferHeaderSize + size);
    bytes.erase(bytes.begin(), bytes.begin() + transfer::kTransferHeaderSize);
    out = std::move(bytes);
    return true;
  };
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
  if (previous.transferOk) LetGoOfChanges(dos, f, previous);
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
    r.Warn(dir + ": a directory it lies in, met again through a link; not checked again");
  for (const std::string& path : scan.tooLarge)
    r.Warn(path + ": 4 GiB or larger, more than DOS can describe; not listed");
}

int Execute(Dos& dos, const DriveFiles& f, char drive, const Plan& plan, const Reporter& r) {
  if (plan.changesLost)
    return r.Fail(f.transfer + " was changed by another program during the check; run it again");
  if (plan.tooLarge)
    return r.Fail("too many files: their listing would exceed what the TransferFile can hold");
  std::string failed;
  if (const uint16_t rc = CommitPlan(dos, f, plan, failed)) {
    // What was not put in place yet is only in the way of the next run.
    Recovery ignored;
    std::string alsoFailed;
    RecoverInterrupted(dos, f, drive, ignored, alsoFailed);
    return r.Fail("cannot write " + failed + ": " + r.Why(rc));
  }
  return 0;
}

bool Recover(Dos& dos, const DriveFiles& f, char drive, const Reporter& r) {
  Recovery what = Recovery::kNone;
  std::string failed;
  if (const uint16_t rc = RecoverInterrupted(dos, f, drive, what, failed)) {
    r.Fail("cannot finish what an interrupted run left: " + failed + ": " + r.Why(rc));
    return false;
  }
  if (what == Recovery::kFinished)
    r.Say("the interrupted last run was finished: its files are now in place");
  else if (what == Recovery::kUndone)
    r.Say("the unfinished files of an interrupted run were removed");
  return true;
}

void Summarise(const DriveFiles& f, const Plan& plan, const Reporter& r) {
  const std::string states =
      " (state " + std::to_string(plan.base) + " -> " + std::to_string(plan.state) + ")";
  const Comparison& c = plan.comparison;
  if (plan.full) {
    r.Say(std::to_string(plan.snapshot.files.size()) + " files listed afresh in " + f.transfer +
          states);
  } else if (!c.batch.empty() || !c.request.empty()) {
    r.Say(std::to_string(c.added) + " added, " + std::to_string(c.deleted) + " deleted, " +
          std::to_string(c.changed) + " changed, written to " + f.transfer + states);
  } else {
    r.Say(std::string("no changes") +
          (plan.droppedRequest ? "; the old restoration request was removed" : "") + " (state " +
          std::to_string(plan.state) + ")");
  }
  if (plan.carriedRequests > 0)
    r.Say("the restoration request of " + std::to_string(plan.carriedRequests) +
          " files waiting in the old TransferFile is kept");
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

// A file whose size, times and identity on the host are all as the
// snapshot recorded keeps its recorded digest without being read.
bool Unchanged(const FileEntry* known, const FileEntry& e, bool full) {
  return known && !full && known->kind == kCurrentDigest && e.id.Known() && known->id == e.id &&
         known->size == e.size && known->time == e.time && known->date == e.date;
}

// The files to read, in listing order, handed to DigestFiles a batch at a
// time (Options::batch): with --full or a first listing every file of the
// drive is read, and a job for each of a million files would stand beside
// both lists of them.  Progress is told over the whole run, as one.
class JobBatches {
 public:
  JobBatches(Dos& dos, const Options& options, const Console& console, ScanResult& scan)
      : dos_(dos), options_(options), console_(console), scan_(scan) {}

  void Count(const FileEntry& e) {
    ++total_.totalFiles;
    total_.totalBytes += BytesOf(e);
  }

  void Add(FileEntry& e, FileEntry* older) {
    const std::size_t batch = std::max<std::size_t>(options_.batch, 1);
    if (jobs_.empty()) jobs_.reserve(std::min(batch, total_.totalFiles - done_.files));
    jobs_.push_back(DigestJob{&e, older});
    if (jobs_.size() >= batch) Run();
  }

  void Finish() {
    if (!jobs_.empty()) Run();
    std::vector<DigestJob>().swap(jobs_);
    if (console_.progress) console_.progress(DigestProgress{});
  }

 private:
  static uint64_t BytesOf(const FileEntry& e) { return e.id.Known() ? e.id.size : e.size; }

  void Run() {
    ProgressFn progress;
    if (console_.progress) {
      if (done_.files == 0) start_ = std::chrono::steady_clock::now();
      progress = [this](const DigestProgress& batch) {
        DigestProgress p = total_;
        p.files = done_.files + batch.files;
        p.bytes = done_.bytes + batch.bytes;
        p.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        console_.progress(p);
      };
    }
    DigestFiles(dos_, jobs_, options_.jobs, progress);
    for (DigestJob& job : jobs_) {
      ++done_.files;
      done_.bytes += BytesOf(*job.entry);
      if (job.error) {
        scan_.unreadable.push_back({job.entry->name, job.error});
        job.entry->name.clear();
        continue;
      }
      if (job.olderHolds) {
        job.older->digest = job.entry->digest;
        job.older->kind = kCurrentDigest;
      }
    }
    jobs_.clear();
  }

  Dos& dos_;
  const Options& options_;
  const Console& console_;
  ScanResult& scan_;
  std::vector<DigestJob> jobs_;
  DigestProgress total_;
  DigestProgress done_;
  std::chrono::steady_clock::time_point start_;
};

// The quick check: every file that is not Unchanged is read and digested;
// one the snapshot knows only by an older format's digest is digested both
// ways, and when its content is as that digest says, the old entry takes the
// new digest (so nothing looks changed because the format did).
void DigestListed(Dos& dos, const Options& options, Previous& previous, const Console& console,
                  ScanResult& scan) {
  std::vector<FileEntry>* old = previous.snapshotOk ? &previous.snapshot.files : nullptr;
  // The first pass settles which files are read (and counts them for the
  // progress line); the second reads them.
  std::vector<bool> read(scan.files.size());
  std::vector<std::pair<std::size_t, FileEntry*>> olders;  // by listing position
  JobBatches batches(dos, options, console, scan);
  std::size_t i = 0;
  for (std::size_t k = 0; k < scan.files.size(); ++k) {
    FileEntry& e = scan.files[k];
    FileEntry* known = nullptr;
    if (old) {
      while (i < old->size() && (*old)[i].name < e.name) ++i;
      if (i < old->size() && (*old)[i].name == e.name) known = &(*old)[i];
    }
    if (Unchanged(known, e, options.full)) {
      e.digest = known->digest;
      continue;
    }
    read[k] = true;
    batches.Count(e);
    if (known && known->kind != kCurrentDigest) olders.emplace_back(k, known);
  }
  auto older = olders.begin();
  for (std::size_t k = 0; k < scan.files.size(); ++k) {
    if (!read[k]) continue;
    FileEntry* known = nullptr;
    if (older != olders.end() && older->first == k) known = (older++)->second;
    batches.Add(scan.files[k], known);
  }
  batches.Finish();
  std::erase_if(scan.files, [](const FileEntry& e) { return e.name.empty(); });
}

// rc: the error when the directory cannot be listed.
bool TableDirExists(Dos& dos, const std::string& dir, uint16_t& rc) {
  platform::FindState state;
  platform::FindData found;
  rc = dos.FindFirst(dir + "*.*", kFindAll, state, found);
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
  // The temporary files a run writes its own under.
  constexpr std::string_view kTemporary = ".$$$";
  return prefixed(pattern.tablePrefix, pattern.suffix) ||
         prefixed(pattern.transferPrefix, kTemporary) || prefixed(snapshotPrefix, kTemporary) ||
         prefixed(tables::kSideFilePrefix, kTemporary) ||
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
  uint16_t rc = 0;
  if (!options.tableDir.empty() && !TableDirExists(dos, options.tableDir, rc))
    return r.Fail("the table directory " + options.tableDir + " does not exist");
  // What an interrupted run left is put right, and the old files read,
  // before the drive is walked: the list then knows how large it will be.
  if (!TableDirExists(dos, std::string{drive, ':', '\\'}, rc)) return r.Fail(r.Why(rc));
  if (!Recover(dos, files, drive, r)) return 1;
  Previous previous;
  if (!LoadPrevious(dos, files, drive, r, previous)) return 1;
  ScanHooks hooks;
  hooks.excluded = [&](std::string_view path) { return IsOwnFile(rt, options.tableDir, path); };
  hooks.identify = console.identify;
  hooks.identifyFound = console.identifyFound;
  hooks.expected = previous.snapshotOk ? previous.snapshot.files.size() : 0;
  ScanResult scan;
  if (const uint16_t scanRc = ScanDrive(dos, drive, hooks, scan)) return r.Fail(r.Why(scanRc));
  DigestListed(dos, options, previous, console, scan);
  ReportScan(scan, r);
  KeepUnreadable(previous, scan);
  const Plan plan = MakePlan(previous, std::move(scan.files), Rules(rt, options), now);
  if (Execute(dos, files, drive, plan, r)) return 1;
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
