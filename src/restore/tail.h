// The fallback methods of the engine, tried when the plan's result has the
// wrong sums: the clean head's bytes found again behind the end of the clean
// length (plain or hidden by XOR with one key byte), and, for small files,
// in the slack of the file's last cluster.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/runtime.h"
#include "tables/restore_info.h"
#include "ui/ui.h"

namespace ravex::restore {

// How far behind the clean length the tail method looks.
inline constexpr int32_t kTailWindow = 4096;
// Bytes 0..5 of the head stay as the plan wrote them: they are what a virus
// overwrites with its jump, so only what follows them is looked for.
inline constexpr int32_t kHeadKeep = 6;
inline constexpr int32_t kShortestPattern = 10;
// The slack method holds the whole file, brought up to whole clusters, in
// one block that must stay below this.
inline constexpr int32_t kSlackLimit = 65520;

// 0, 1, 2 or 3 (also when the method does not apply).
int16_t RestoreFromTail(support::Runtime& rt, const tables::RestoreInfo& info, int16_t infected,
                        int16_t output);

// 0, 1, 2, 3 or 5 (no memory for the file).  The infected file is closed and
// opened again on the way, so its handle variable is updated; it is put back
// at its length with its time, date and attributes whatever the result.
int16_t RestoreFromSlack(ui::Ui& ui, std::string_view infectedName, const tables::RestoreInfo& info,
                         int16_t& infected, int16_t output);

}  // namespace ravex::restore
