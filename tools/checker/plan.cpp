#include "plan.h"

#include <algorithm>

namespace ravex::checker {

namespace {

// A listing from scratch is needed when there is nothing to build on, when
// the cure module refused the last file (both state numbers 0), or when
// the snapshot does not belong to the TransferFile (one of them was
// replaced or the last run stopped between writing the two).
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

void PlanFull(const Previous& p, const std::vector<FileEntry>& now, platform::DosStamp written,
              Plan& plan) {
  plan.full = true;
  plan.base = 0;
  plan.state = NextState(LastState(p));
  plan.transfer = Header(MakeStamp(0, written), MakeStamp(plan.state, written));
  PutCommand(plan.transfer, 'Z');
  PutBlock(plan.transfer, 'B', ListAll(now));
  plan.writeTransfer = true;
  plan.writeSnapshot = true;
  plan.snapshot = Snapshot{plan.state, now};
}

// Nothing changed; only a request left from an earlier run goes, since the
// files it named are back as the snapshot knows them.
void PlanQuiet(const ExistingTransfer& t, Plan& plan) {
  plan.base = t.base.state;
  plan.state = t.current.state;
  if (!t.hadRequests) return;
  plan.transfer = Header(t.base, t.current);
  plan.transfer.insert(plan.transfer.end(), t.changes.begin(), t.changes.end());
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

Plan MakePlan(const Previous& previous, const std::vector<FileEntry>& now,
              const CompareRules& rules, platform::DosStamp written) {
  Plan plan;
  if (NeedsFullListing(previous)) {
    PlanFull(previous, now, written, plan);
    return plan;
  }
  const ExistingTransfer& t = previous.transfer;
  plan.comparison = Compare(previous.snapshot.files, now, rules);
  const Comparison& c = plan.comparison;
  if (c.batch.empty() && c.request.empty()) {
    PlanQuiet(t, plan);
    return plan;
  }
  // A processed file starts the next step from its state; one the cure
  // module has not read yet grows by a further batch.
  const bool processed = t.base.state == t.current.state;
  const Stamp base = processed ? t.current : t.base;
  plan.base = base.state;
  plan.state = NextState(LastState(previous));
  plan.transfer = Header(base, MakeStamp(plan.state, written));
  if (!processed) plan.transfer.insert(plan.transfer.end(), t.changes.begin(), t.changes.end());
  PutBlock(plan.transfer, 'B', c.batch);
  if (!c.request.empty()) {
    PutBlock(plan.transfer, 'R', c.request);
    plan.request = true;
    plan.side = EncodeSideFile(c.side);
  }
  plan.writeTransfer = true;
  plan.writeSnapshot = true;
  plan.snapshot = Snapshot{plan.state, c.accepted};
  return plan;
}

}  // namespace ravex::checker
