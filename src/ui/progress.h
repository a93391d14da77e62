// The progress screen of table creation and update (an explanation, the
// names of the last files and a bar with a percentage) and the window shown
// while the transfer file is read.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/ui.h"

namespace ravex::ui {

inline constexpr int16_t kProgressUpdate = 0;
inline constexpr int16_t kProgressCreate = 1;

// Opens the three windows for a run over totalA bytes of files and, when
// updating, totalB bytes of old table.  0, or 1 when a window cannot be had
// (nothing stays open then).
int16_t OpenProgressScreen(Ui& ui, uint32_t totalA, uint32_t totalB, int16_t mode);
// Counts size bytes as done and shows name as the newest of the recent files.
int16_t AddRecentFile(Ui& ui, std::string_view name, uint32_t size);
// remaining: what is left of totalB (0: no news).  Grows the bar, never
// shrinks it, and writes the percentage, which may pass 100.
void UpdateProgress(Ui& ui, uint32_t remaining, int16_t mode);
void ClearRecentFiles(Ui& ui);
void CloseProgressScreen(Ui& ui);

// The explanation shown while the transfer file is read; 0, or 1 without
// memory for it.  The caller closes it with CloseWindow.
int16_t OpenTransferAnalysisWindow(Ui& ui);

}  // namespace ravex::ui
