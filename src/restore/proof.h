// Whether a file on the disk is the one a record describes: the length and
// the three sums that prove a rebuilt file.  Used for a chosen file that an
// earlier run may have restored already, and for the files that a
// placement cut short left.
#pragma once

#include <cstdint>
#include <string_view>

#include "analysis/file_sums.h"
#include "support/runtime.h"

namespace ravex::restore {

enum class Proof : int16_t {
  kProven,
  kNotProven,  // no such file, another length, or other sums
  // Reading it failed now, which says nothing about what it holds.
  kNotOpened,  // silent
  kNotRead,    // the read's message shown
};

Proof ProveFile(support::Runtime& rt, std::string_view path, int32_t length,
                const analysis::FileSums& sums);

}  // namespace ravex::restore
