// The order and merging of the blocks of a RestoreInfo.  A block stands for
// the region of the clean file from (file offset - lead) to that plus span.
#pragma once

#include <cstdint>

#include "tables/restore_info.h"

namespace ravex::analysis {

// Two regions closer than this are merged into one verbatim block.
inline constexpr int32_t kMergeDistance = 30;

// Region bounds as signed 32-bit values; a record read from a damaged table
// may hold any numbers, so they wrap rather than overflow.
int32_t RegionStart(const tables::RestoreBlock& block);
int32_t RegionEnd(const tables::RestoreBlock& block);

// Stable, ascending by region start.
void SortBlocks(tables::RestoreInfo& info);
// Joins neighbouring verbatim blocks without data whose regions lie less
// than kMergeDistance apart (or overlap), as long as the joined block stays
// below the largest block a table can hold.
void MergeBlocks(tables::RestoreInfo& info);
// The next free block slot, counted in, or null when all ten are in use.
tables::RestoreBlock* AppendBlock(tables::RestoreInfo& info);

}  // namespace ravex::analysis
