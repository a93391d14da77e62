// Settling the table type when the command line gave neither /C nor /P: the
// user chooses general or personal tables and, for personal ones, the
// directory that holds them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/run_options.h"
#include "ui/ui.h"

namespace ravex::driver {

inline constexpr int16_t kTableTypeDecided = 0;
inline constexpr int16_t kTableTypeAbandoned = -1;

// Asks until the user decides or gives up; sets tableType (and tableDir when
// a directory was typed).  0 decided, -1 abandoned (Esc on message 310, or
// the user ended the work).
int16_t ChooseTableType(ui::Ui& ui, RunOptions& options);

// The personal-tables directory typed in a dialog that proposes current:
// upper-cased and ending with a backslash.  Nothing when the dialog was left
// with Esc or a hot key that stops.
std::optional<std::string> AskPersonalTableDir(ui::Ui& ui, std::string_view current);

}  // namespace ravex::driver
