// The capture of a file's RestoreInfo: its length, time and date, the three
// checksums over its content, and up to ten blocks (the head, the code at the
// entry point, the rest of an EXE header, short gaps held verbatim, and
// anchors for the longer stretches between them).
#pragma once

#include <cstdint>
#include <string_view>

#include "support/runtime.h"
#include "tables/restore_info.h"

namespace ravex::analysis {

// A batch file is held whole, and only up to this length.
inline constexpr int32_t kMaxBatchLength = 10240;
// Code kept from the entry point on.
inline constexpr int32_t kEntryBlockLength = 20;
// The longest header block, so that it stays a storable block.
inline constexpr int32_t kMaxHeaderBlock = 32703;
// Names are full paths of fewer than this many characters.
inline constexpr std::size_t kMaxCaptureName = 100;

// A new record with the file still open (releasing it closes the file), or
// an empty owner after the failure was shown (or silently, for a file that
// cannot be opened, a batch file that is too long, or no memory for the
// head).
tables::RestoreInfoPtr CaptureRestoreInfo(support::Runtime& rt, std::string_view name);

// The blocks of a captured record that hold no bytes yet get theirs from
// the record's file.  0, or 1 after the failure was shown.
int16_t ReadBlockData(support::Runtime& rt, tables::RestoreInfo& info);

}  // namespace ravex::analysis
