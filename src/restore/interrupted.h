// What a run finds on a disk of a restoration that was cut short while it
// rebuilt a file or put it in place (power failure, a closed terminal, a
// killed process), and what it does about it before anything else touches
// the disk.  The rules are written up in docs/recovery.md.
#pragma once

#include <cstdint>

#include "support/runtime.h"
#include "ui/resource_ids.h"

namespace ravex::restore {

// Messages that say what was done.
using ui::kMsgPlacementFinished;
using ui::kMsgPlacementUndone;

// Results of FinishInterruptedPlacement.
inline constexpr int16_t kNoPlacementLeft = 0;
// The proven rebuilt file holds the name (317 shown).
inline constexpr int16_t kPlacementFinished = 1;
// The infected file holds its name as before the restoration (321 shown).
inline constexpr int16_t kPlacementUndone = 2;
// A note that was cut short while it was written: nothing had been done yet
// (321 shown).
inline constexpr int16_t kNoteDropped = 3;
// The files are not as any moment of a placement leaves them, or a file
// operation failed, or the note or a file it names could not be read now
// (its message shown): everything stays, note included.
inline constexpr int16_t kPlacementLeft = -1;

// Looks for the placement note in the root of drive (a letter) and puts
// right the placement it names.
int16_t FinishInterruptedPlacement(support::Runtime& rt, char drive);

}  // namespace ravex::restore
