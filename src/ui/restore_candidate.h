// RestoreCandidate: one file of a restoration request on its way from the
// request through the changed-files list to the restoration procedure.  The
// type lives here, below the request handling, because the lists that show
// and copy candidates belong to the user interface.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/runtime.h"

namespace ravex::ui {

// The fixed fields of the request's TransferItem, without its name.
struct CandidateItem {
  uint32_t sideOffset = 0;  // value line in the side file; 0 for none
  char kind = 0;            // S current information, P outdated
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
};

// Every pointer is a heap block of its own.  The display name is owned only
// when item->sideOffset is not 0; otherwise it is the name itself.  It may be
// null: a side file whose value line was unusable gives no display name.
struct RestoreCandidate {
  CandidateItem* item = nullptr;
  char* name = nullptr;
  int16_t eligible = 0;
  int16_t selected = 0;
  int16_t result = 0;
  char* displayName = nullptr;
};

// A heap copy of text with its zero, or null when memory is short.
char* HeapString(support::Runtime& rt, std::string_view text);

// An array of count candidate pointers on the heap, all null; null when
// memory is short.
RestoreCandidate** AllocateCandidateArray(support::Runtime& rt, int32_t count);

// A new candidate for the selected list: its own item and name, eligible and
// selected as the source's, result 0, and the source's display name, which
// the copy takes over when the source owns one.  Null when memory is short
// (the source is left as it was).
RestoreCandidate* CopyRestoreCandidate(support::Runtime& rt, RestoreCandidate& source);

// Releases one candidate and what it owns; null does nothing.
void ReleaseRestoreCandidate(support::Runtime& rt, RestoreCandidate* candidate);
// Releases every entry of the array (null entries are skipped), then the
// array itself; a null array does nothing.
void FreeRestoreCandidates(support::Runtime& rt, RestoreCandidate** array, int32_t count);

inline std::string_view DisplayNameOf(const RestoreCandidate& c) {
  return c.displayName ? std::string_view(c.displayName) : std::string_view();
}

}  // namespace ravex::ui
