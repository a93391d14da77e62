// Text that echoes outside input (arguments, settings, names) on standard
// error.  Such text may hold terminal controls: an escape sequence in a
// drive path must not be able to retitle, recolour or rewrite the user's
// terminal.  Every control is shown as an escape instead: C0 controls and DEL
// as \xNN, C1 controls (U+0080..U+009F) as \u00NN, and a byte that is not
// part of valid UTF-8 (which an 8-bit terminal might take for a C1 control)
// as \xNN.  Everything else, backslashes included, is kept as it is.
#pragma once

#include <string>
#include <string_view>

namespace ravex::platform::host {

std::string EscapeControls(std::string_view text);

}  // namespace ravex::platform::host
