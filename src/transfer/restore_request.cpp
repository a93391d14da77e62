/*
 * Turns the request's items into restore candidates, lets the user choose among them and runs the
 * restoration procedure on the choice. HandleRestoreRequest allocates two arrays of up to
 * kMaxCandidates entries, and BuildCandidates fills the first through MakeRestoreCandidate with
 * one candidate for each item of kind 'S' or 'P'. SelectChangedFiles is given both arrays and the
 * number built. The items are cleared once the candidates hold copies of their data, and the side
 * file is closed on every path, deleted only when the procedure returns 0.
 */
#include "transfer/restore_request.h"

#include <new>

#include "ui/changed_files_list.h"
#include "ui/resource_ids.h"
#include "ui/status_line.h"

namespace ravex::transfer {

namespace {

// Candidates are counted in 16 bits; a request naming more files than that
// has its first ones offered.
inline constexpr int32_t kMaxCandidates = 0x7FFF;

// Gives back every block of a partial allocation in one call.
void Release(support::Runtime& rt, void* a, void* b, void* c) {
  rt.heap().Release(a);
  rt.heap().Release(b);
  rt.heap().Release(c);
}

struct Arrays {
  ui::RestoreCandidate** candidates = nullptr;
  ui::RestoreCandidate** selected = nullptr;
  // built counts the candidates made so far, which is how many entries of candidates must be
  // freed.
  int16_t built = 0;
};

int16_t OutOfMemory(ui::Ui& ui, RequestItems& items, Arrays& a) {
  ui::FreeRestoreCandidates(ui.rt, a.candidates, a.built);
  // selected holds no candidates yet, so only its array goes, with count 0.
  ui::FreeRestoreCandidates(ui.rt, a.selected, 0);
  items.Clear();
  ui.rt.ShowMessage(support::kMsgNoMemory);
  return kRequestNoMemory;
}

// False when memory ran out.
bool BuildCandidates(ui::Ui& ui, SideFile& side, RequestItems& items, Arrays& a, int32_t n) {
  items.Rewind();
  // Stops at n candidates, so items past kMaxCandidates are never offered.
  for (TransferItem* item = items.Next(); item && a.built < n; item = items.Next()) {
    if (item->kind != 'S' && item->kind != 'P') continue;
    // On failure built is not raised, so the entry that MakeRestoreCandidate already released is
    // not freed again.
    if (MakeRestoreCandidate(ui.rt, side, *item, a.candidates[a.built]) != 0) return false;
    ++a.built;
  }
  return true;
}

}  // namespace

int16_t MakeRestoreCandidate(support::Runtime& rt, SideFile& side, const TransferItem& item,
                             ui::RestoreCandidate*& place) {
  // All three blocks are requested before any check, so the single test below covers every mix of
  // failures.
  void* entry = rt.heap().Allocate(sizeof(ui::RestoreCandidate));
  void* copy = rt.heap().Allocate(sizeof(ui::CandidateItem));
  char* name = ui::HeapString(rt, item.NameView());
  if (!entry || !copy || !name) {
    Release(rt, entry, copy, name);
    return -1;
  }
  auto* c = new (entry) ui::RestoreCandidate();
  c->item =
      new (copy) ui::CandidateItem{item.sideOffset, item.kind, item.time, item.date, item.size};
  c->name = name;
  // Only 'S' and 'P' items reach here: 'S' ones are eligible, 'P' ones are not.
  c->eligible = item.kind == 'S' ? 1 : 0;
  // Without a side-file offset the display name is the same string as name; ReadSideFileValue can
  // also return null here.
  c->displayName = item.sideOffset != 0 ? ReadSideFileValue(rt, side, item.sideOffset) : name;
  place = c;
  return 0;
}

int16_t HandleRestoreRequest(ui::Ui& ui, SideFile& side, RequestItems& items,
                             tables::TableContext& table, RestorationProcedure procedure) {
  ui.rt.requestFound = 1;
  ui::ShowHint(ui, ui::kHintRestoring);
  int32_t n = items.Rewind();
  // Example: a request of 40000 items gets arrays of 32767 entries.
  if (n > kMaxCandidates) n = kMaxCandidates;
  Arrays a;
  a.candidates = ui::AllocateCandidateArray(ui.rt, n);
  a.selected = ui::AllocateCandidateArray(ui.rt, n);
  if (!a.candidates || !a.selected || !BuildCandidates(ui, side, items, a, n)) {
    CloseSideFile(ui.rt, side, false);
    return OutOfMemory(ui, items, a);
  }
  // The items can go now: the candidates carry their own copies of the name and item data.
  items.Clear();
  if (a.built == 0) {
    ui::FreeRestoreCandidates(ui.rt, a.candidates, 0);
    ui::FreeRestoreCandidates(ui.rt, a.selected, 0);
    ui.rt.ShowMessage(ui::kMsgNoExecutables);
    CloseSideFile(ui.rt, side, false);
    return 0;
  }
  int16_t chosen = 0;
  const int16_t s = ui::SelectChangedFiles(ui, a.candidates, a.selected, a.built, chosen);
  if (s != ui::kSelectionConfirmed) {
    // The request stays on the disk for another try, and its side file too.
    CloseSideFile(ui.rt, side, false);
    // kNothingRestorable is reported as 0, like a request with no candidates.
    return s == ui::kNothingRestorable ? 0 : s;
  }
  // Without a procedure the result is 1, so the side file is closed but kept.
  const int16_t result = procedure ? procedure(ui, table, a.selected, chosen) : 1;
  ui::FreeRestoreCandidates(ui.rt, a.selected, chosen);
  CloseSideFile(ui.rt, side, result == 0);
  return result;
}

}  // namespace ravex::transfer
