#include "checker/plan.h"

#include <algorithm>

namespace ravex::checker {

namespace {

// A listing from scratch is needed when there is nothing to build on, when
// the cure module refused the last file (both state numbers 0), or when
// the snapshot does not belong to the TransferFile (one of them was
// replaced behind the checker's back).
bool NeedsFullListing(const Previous& p) {
  if (!p.snapshotOk || !p.transferOk) return true;
  const ExistingTransfer& t = p.transfer;
  if (t.base.state == 0 && t.current.state == 0) return true;
  return p.snapshot.state != t.current.state;
}

uint16_t LastState(const Previous& p) {
  uint16_t last = 0;
  if (p.snapshotOk) last = p.snapshot.state;
  if (p.transferOk) last = std::max({last, p.transfer.base.state, p.transfer.current.state});
  return last;
}

Bytes Header(const Stamp& base, const Stamp& current) {
  Bytes out;
  PutStamp(out, base);
  PutStamp(out, current);
  return out;
}

std::size_t ChangesSize(const Previous& p) {
  return p.changesLetGo ? p.changesSize : p.transfer.changes.size();
}

// The old TransferFile's changes, read again when they were let go; null
// when they are not what they were.
const Bytes* Changes(const Previous& p, Bytes& store) {
  if (!p.changesLetGo) return &p.transfer.changes;
  if (!p.readChanges || !p.readChanges(store) || store.size() != p.changesSize) return nullptr;
  return &store;
}

const FileEntry* Find(const std::vector<FileEntry>& files, const std::string& name) {
  const auto at =
      std::lower_bound(files.begin(), files.end(), name,
                       [](const FileEntry& e, const std::string& n) { return e.name < n; });
  return at != files.end() && at->name == name ? &*at : nullptr;
}

// A file that waits for its restoration must go on looking changed to the
// next run, or that run would take the request for done and drop it: it
// keeps what the old snapshot knew of it, or else a digest no content has.
void KeepRequested(const Previous& p, const std::vector<std::string>& names,
                   std::vector<FileEntry>& files) {
  for (const std::string& name : names) {
    const auto at =
        std::lower_bound(files.begin(), files.end(), name,
                         [](const FileEntry& e, const std::string& n) { return e.name < n; });
    if (at == files.end() || at->name != name) continue;
    const FileEntry* old = p.snapshotOk ? Find(p.snapshot.files, name) : nullptr;
    if (old) {
      *at = *old;
    } else {
      at->digest = Digest{};
      at->kind = kCurrentDigest;
      at->id = FileIdentity{};
    }
  }
}

void PlanFull(const Previous& p, std::vector<FileEntry> now, platform::DosStamp written,
              Plan& plan) {
  plan = Plan{};
  plan.full = true;
  plan.base = 0;
  plan.state = NextState(LastState(p));
  plan.transfer = Header(MakeStamp(0, written), MakeStamp(plan.state, written));
  PutCommand(plan.transfer, transfer::kZeroTableLetter);
  PutListing(plan.transfer, now);
  // A request still waiting is never lost with the old file.
  if (p.transferOk && p.transfer.hadRequests) {
    const std::vector<std::string> names = RequestedNames(p.transfer.requests);
    plan.transfer.insert(plan.transfer.end(), p.transfer.requests.begin(),
                         p.transfer.requests.end());
    plan.keepSide = true;
    plan.carriedRequests = static_cast<int>(names.size());
    KeepRequested(p, names, now);
  }
  plan.tooLarge = plan.transfer.size() > kMaxTransferBytes;
  plan.writeTransfer = true;
  plan.writeSnapshot = true;
  plan.snapshot = Snapshot{plan.state, std::move(now)};
}

// Nothing changed; only a request left from an earlier run goes, since the
// files it named are back as the snapshot knows them.  The snapshot alone is
// written when what it knows of the files changed (their identity, or a
// digest carried over from an older format), and always over an older
// format: the entries carried over have been given their new digests in
// place, and would otherwise look as they were.
void PlanQuiet(const Previous& p, Plan& plan) {
  const ExistingTransfer& t = p.transfer;
  plan.base = t.base.state;
  plan.state = t.current.state;
  if (p.snapshot.version != kSnapshotVersion || plan.comparison.accepted != p.snapshot.files) {
    plan.writeSnapshot = true;
    plan.snapshot = Snapshot{t.current.state, std::move(plan.comparison.accepted)};
  }
  if (!t.hadRequests) return;
  Bytes store;
  const Bytes* changes = Changes(p, store);
  if (!changes) {
    plan = Plan{};
    plan.changesLost = true;
    return;
  }
  plan.transfer = Header(t.base, t.current);
  plan.transfer.insert(plan.transfer.end(), changes->begin(), changes->end());
  plan.writeTransfer = true;
  plan.droppedRequest = true;
}

}  // namespace

uint16_t NextState(uint16_t last) {
  return last == 0xFFFF ? 1 : static_cast<uint16_t>(last + 1);
}

Stamp MakeStamp(uint16_t state, platform::DosStamp written) {
  Stamp s;
  s.state = state;
  s.carried = {static_cast<uint8_t>(written.time), static_cast<uint8_t>(written.time >> 8),
               static_cast<uint8_t>(written.date), static_cast<uint8_t>(written.date >> 8)};
  return s;
}

Plan MakePlan(const Previous& previous, std::vector<FileEntry> now, const CompareRules& rules,
              platform::DosStamp written) {
  Plan plan;
  if (NeedsFullListing(previous)) {
    PlanFull(previous, std::move(now), written, plan);
    return plan;
  }
  const ExistingTransfer& t = previous.transfer;
  const bool processed = t.base.state == t.current.state;
  // A file that the cure module has left unread for so long that a further
  // batch could take it past what can be read back is replaced by a listing
  // from scratch.  Every item of the batch and the request names a file of
  // the snapshot or of the drive, which bounds what they add.
  std::size_t size = transfer::kTransferHeaderSize + 4 * transfer::kRecordHeadSize +
                     (processed ? 0 : ChangesSize(previous));
  for (const FileEntry& e : previous.snapshot.files)
    size += transfer::kRecordHeadSize + e.name.size();
  for (const FileEntry& e : now) size += transfer::kRecordHeadSize + e.name.size();
  if (size > kMaxTransferBytes) {
    PlanFull(previous, std::move(now), written, plan);
    return plan;
  }
  plan.comparison = Compare(previous.snapshot.files, std::move(now), rules);
  Comparison& c = plan.comparison;
  if (c.batch.empty() && c.request.empty()) {
    PlanQuiet(previous, plan);
    return plan;
  }
  // A processed file starts the next step from its state; one the cure
  // module has not read yet grows by a further batch.
  const Stamp base = processed ? t.current : t.base;
  plan.base = base.state;
  plan.state = NextState(LastState(previous));
  plan.transfer = Header(base, MakeStamp(plan.state, written));
  if (!processed) {
    Bytes store;
    const Bytes* changes = Changes(previous, store);
    if (!changes) {
      plan = Plan{};
      plan.changesLost = true;
      return plan;
    }
    plan.transfer.insert(plan.transfer.end(), changes->begin(), changes->end());
  }
  PutBlock(plan.transfer, transfer::kBatchLetter, c.batch);
  if (!c.request.empty()) {
    PutBlock(plan.transfer, transfer::kRequestLetter, c.request);
    plan.request = true;
    plan.side = EncodeSideFile(c.side);
  }
  plan.writeTransfer = true;
  plan.writeSnapshot = true;
  plan.snapshot = Snapshot{plan.state, std::move(c.accepted)};
  return plan;
}

}  // namespace ravex::checker
