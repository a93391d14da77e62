// Catalogue messages shown by the capture of restoration information.
#pragma once

#include <cstdint>

namespace ravex::analysis {

inline constexpr int16_t kMsgZeroLength = 200;    // the file is empty
inline constexpr int16_t kMsgBadStructure = 201;  // entry point outside the load image
inline constexpr int16_t kMsgNameTooLong = 202;   // a full name of 100 characters or more
inline constexpr int16_t kMsgFltBlkError = 203;   // regions overlap when the gaps are covered

}  // namespace ravex::analysis
