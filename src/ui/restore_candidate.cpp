/*
 * Builds and tears down RestoreCandidate records whose every part sits in its own block on the
 * runtime heap. HeapString copies names, AllocateCandidateArray makes a pointer array with all
 * entries null, and CopyRestoreCandidate duplicates one candidate. ReleaseRestoreCandidate and
 * FreeRestoreCandidates give those blocks back. Whether the display name is owned follows
 * item->sideOffset, so a copy takes the source's owned display name away from it.
 */
#include "ui/restore_candidate.h"

#include <cstring>
#include <new>

namespace ravex::ui {

// One extra byte for the terminating zero. The copy is skipped for empty text, so "" gives a
// one-byte block holding just the zero.
char* HeapString(support::Runtime& rt, std::string_view text) {
  auto* block = static_cast<char*>(rt.heap().Allocate(static_cast<uint32_t>(text.size() + 1)));
  if (!block) return nullptr;
  if (!text.empty()) std::memcpy(block, text.data(), text.size());
  block[text.size()] = '\0';
  return block;
}

RestoreCandidate** AllocateCandidateArray(support::Runtime& rt, int32_t count) {
  // A count of 0 or less still allocates one null entry, so a usable non-null array comes back.
  const uint32_t entries = count > 0 ? static_cast<uint32_t>(count) : 1;
  void* block = rt.heap().Allocate(entries * static_cast<uint32_t>(sizeof(RestoreCandidate*)));
  if (!block) return nullptr;
  auto** array = static_cast<RestoreCandidate**>(block);
  for (uint32_t i = 0; i < entries; ++i) array[i] = nullptr;
  return array;
}

RestoreCandidate* CopyRestoreCandidate(support::Runtime& rt, RestoreCandidate& source) {
  void* entry = rt.heap().Allocate(sizeof(RestoreCandidate));
  void* item = rt.heap().Allocate(sizeof(CandidateItem));
  char* name = HeapString(rt, source.name ? source.name : "");
  // The display name has not been handed over yet, so the source stays unchanged on this failure
  // path.
  if (!entry || !item || !name) {
    rt.heap().Release(entry);
    rt.heap().Release(item);
    rt.heap().Release(name);
    return nullptr;
  }
  auto* copy = new (entry) RestoreCandidate();
  copy->item = new (item) CandidateItem(*source.item);
  copy->name = name;
  copy->eligible = source.eligible;
  copy->selected = source.selected;
  // An owned display name moves to the copy, and the source's pointer is cleared so it cannot
  // release a block it no longer owns. Otherwise the copy aliases its own name, not the source's.
  if (source.item->sideOffset != 0) {
    copy->displayName = source.displayName;
    source.displayName = nullptr;
  } else {
    copy->displayName = copy->name;
  }
  return copy;
}

void ReleaseRestoreCandidate(support::Runtime& rt, RestoreCandidate* candidate) {
  if (!candidate) return;
  // The name check keeps an aliased display name from being released twice.
  if (candidate->item && candidate->item->sideOffset != 0 &&
      candidate->displayName != candidate->name)
    rt.heap().Release(candidate->displayName);
  rt.heap().Release(candidate->item);
  rt.heap().Release(candidate->name);
  // Ends the object built with placement new before its raw block goes back to the heap.
  candidate->~RestoreCandidate();
  rt.heap().Release(candidate);
}

void FreeRestoreCandidates(support::Runtime& rt, RestoreCandidate** array, int32_t count) {
  if (!array) return;
  // Count must not exceed the entries the array was allocated with.
  for (int32_t i = 0; i < count; ++i) ReleaseRestoreCandidate(rt, array[i]);
  rt.heap().Release(array);
}

}  // namespace ravex::ui
