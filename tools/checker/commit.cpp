#include "checker/commit.h"

#include "checker/dos_file.h"

namespace ravex::checker {

namespace {

using platform::Dos;

struct Step {
  uint16_t rc = 0;
  std::string file;
};

// Runs the steps in order and stops at the first that fails.
class Steps {
 public:
  Steps(std::string& failed) : failed_(failed) {}
  bool Do(uint16_t rc, const std::string& file) {
    if (rc_ == 0 && rc != 0) {
      rc_ = rc;
      failed_ = file;
    }
    return rc_ == 0;
  }
  bool ok() const { return rc_ == 0; }
  uint16_t rc() const { return rc_; }

 private:
  std::string& failed_;
  uint16_t rc_ = 0;
};

// After the TransferFile has its name: the side file belongs to its
// request, and goes when it has none.
void FinishSide(Dos& dos, const DriveFiles& f, bool request, Steps& steps) {
  uint16_t rc = 0;
  const bool waiting = FileExists(dos, f.sideTemp, rc);
  if (!steps.Do(rc, f.sideTemp)) return;
  if (request) {
    if (waiting) steps.Do(ReplaceFile(dos, f.sideTemp, f.side), f.side);
    return;
  }
  if (waiting && !steps.Do(DeleteIfExists(dos, f.sideTemp), f.sideTemp)) return;
  steps.Do(DeleteIfExists(dos, f.side), f.side);
}

void UndoAll(Dos& dos, const DriveFiles& f, Steps& steps) {
  for (const std::string* temp : {&f.transferTemp, &f.sideTemp, &f.snapshotTemp})
    if (!steps.Do(DeleteIfExists(dos, *temp), *temp)) return;
}

// Reads a file that recovery must judge.  0 when it could be read (parsed
// says whether it is what it should be), else the read's error: a file that
// cannot be read now is no proof that it is damaged, and nothing is undone on
// its account.
uint16_t ReadToJudge(Dos& dos, const std::string& path, uint32_t limit, Bytes& bytes) {
  const uint16_t rc = ReadWholeFile(dos, path, limit, bytes);
  if (rc == kErrTooLarge) bytes.clear();  // larger than anything the checker writes
  return rc == kErrTooLarge ? 0 : rc;
}

uint16_t ReadTransfer(Dos& dos, const std::string& path, ExistingTransfer& t, bool& parsed) {
  Bytes bytes;
  parsed = false;
  if (const uint16_t rc = ReadToJudge(dos, path, kMaxTransferBytes, bytes)) return rc;
  parsed = !bytes.empty() && ParseTransfer(bytes, t);
  return 0;
}

}  // namespace

std::string TemporaryName(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('\\');
  const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                               ? path.substr(0, dot)
                               : path;
  return stem + ".$$$";
}

uint16_t RecoverInterrupted(Dos& dos, const DriveFiles& f, char drive, Recovery& what,
                            std::string& failed) {
  what = Recovery::kNone;
  Steps steps(failed);
  uint16_t rc = 0;
  const bool newTransfer = FileExists(dos, f.transferTemp, rc);
  if (!steps.Do(rc, f.transferTemp)) return steps.rc();
  const bool transfer = FileExists(dos, f.transfer, rc);
  if (!steps.Do(rc, f.transfer)) return steps.rc();
  ExistingTransfer t;
  if (newTransfer) {
    // The old file was deleted and the new one not yet renamed: the run was
    // past its point of no return, and the new file was complete before the
    // old one went.
    bool parsed = false;
    if (!transfer && !steps.Do(ReadTransfer(dos, f.transferTemp, t, parsed), f.transferTemp))
      return steps.rc();
    if (!transfer && parsed) {
      if (!steps.Do(dos.Rename(f.transferTemp, f.transfer), f.transfer)) return steps.rc();
      what = Recovery::kFinished;
    } else {
      UndoAll(dos, f, steps);
      what = Recovery::kUndone;
      return steps.rc();
    }
  }
  const bool newSnapshot = FileExists(dos, f.snapshotTemp, rc);
  if (!steps.Do(rc, f.snapshotTemp)) return steps.rc();
  // Only what was left behind needs the TransferFile read here.
  if (what != Recovery::kFinished && newSnapshot) {
    bool parsed = false;
    if (transfer && !steps.Do(ReadTransfer(dos, f.transfer, t, parsed), f.transfer))
      return steps.rc();
    if (!parsed) t = ExistingTransfer{};
  }
  if (newSnapshot) {
    Bytes bytes;
    Snapshot s;
    if (!steps.Do(ReadToJudge(dos, f.snapshotTemp, kMaxSnapshotBytes, bytes), f.snapshotTemp))
      return steps.rc();
    // The new snapshot belongs to the TransferFile in place only when the
    // run got past putting that file in place.
    const bool belongs = !bytes.empty() && DecodeSnapshot(bytes, drive, s) &&
                         t.current.state != 0 && s.state == t.current.state;
    if (belongs) {
      FinishSide(dos, f, t.hadRequests, steps);
      if (steps.ok()) steps.Do(ReplaceFile(dos, f.snapshotTemp, f.snapshot), f.snapshot);
      what = Recovery::kFinished;
    } else if (what == Recovery::kFinished) {
      FinishSide(dos, f, t.hadRequests, steps);
      if (steps.ok()) steps.Do(DeleteIfExists(dos, f.snapshotTemp), f.snapshotTemp);
    } else {
      UndoAll(dos, f, steps);
      what = Recovery::kUndone;
    }
    return steps.rc();
  }
  if (what == Recovery::kFinished) {
    FinishSide(dos, f, t.hadRequests, steps);
    return steps.rc();
  }
  // A side file written for a run that never got to its TransferFile.
  const bool newSide = FileExists(dos, f.sideTemp, rc);
  if (!steps.Do(rc, f.sideTemp)) return steps.rc();
  if (newSide) {
    steps.Do(DeleteIfExists(dos, f.sideTemp), f.sideTemp);
    what = Recovery::kUndone;
  }
  return steps.rc();
}

uint16_t CommitPlan(Dos& dos, const DriveFiles& f, const Plan& plan, std::string& failed) {
  Steps steps(failed);
  const auto snapshot = [&plan](const ByteSink& sink) { EncodeSnapshotTo(plan.snapshot, sink); };
  if (plan.writeSnapshot && !steps.Do(WriteNewFile(dos, f.snapshotTemp, snapshot), f.snapshot))
    return steps.rc();
  if (plan.writeTransfer) {
    if (plan.request && !steps.Do(WriteNewFile(dos, f.sideTemp, plan.side), f.side))
      return steps.rc();
    if (!steps.Do(WriteNewFile(dos, f.transferTemp, plan.transfer), f.transfer) ||
        !steps.Do(ReplaceFile(dos, f.transferTemp, f.transfer), f.transfer))
      return steps.rc();
    if (!plan.keepSide) FinishSide(dos, f, plan.request, steps);
    if (!steps.ok()) return steps.rc();
  }
  if (plan.writeSnapshot) steps.Do(ReplaceFile(dos, f.snapshotTemp, f.snapshot), f.snapshot);
  return steps.rc();
}

}  // namespace ravex::checker
