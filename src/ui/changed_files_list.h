// The changed-files list of restoration mode: the files of the checker's
// restoration request, from which the user picks those to restore.
#pragma once

#include <cstdint>

#include "ui/restore_candidate.h"
#include "ui/ui.h"

namespace ravex::ui {

inline constexpr int16_t kSelectionConfirmed = 0;
inline constexpr int16_t kNothingRestorable = 1;
inline constexpr int16_t kSelectionNoMemory = -1;

// Takes over the count candidates and always releases them.  selected has
// room for count entries; on kSelectionConfirmed it holds selectedCount
// copies, otherwise it has been released and set to null.  Besides the
// constants above the result is the StopCode 50 or 55, which is then set.
int16_t SelectChangedFiles(Ui& ui, RestoreCandidate** candidates, RestoreCandidate**& selected,
                           int16_t count, int16_t& selectedCount);

}  // namespace ravex::ui
