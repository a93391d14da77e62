// Whether a new table fits beside the old one before an update starts.
#pragma once

#include <cstdint>

#include "restore/free_space.h"
#include "support/runtime.h"
#include "tables/table_context.h"

namespace ravex::driver {

// 1 too little room to write a new table beside the old one, 0 enough.
int16_t HasRoomForUpdate(support::Runtime& rt, const tables::TableContext& oldTable);
// The room check counts free space as the restoration does.
using restore::FreeKilobytes;
using restore::HalvedProduct;

}  // namespace ravex::driver
