// Whole files read and written through DOS, as the program itself does, for
// the tests that prepare or inspect a drive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/runtime.h"

namespace ravex::testing {

// The file's bytes; empty when it cannot be opened.
std::vector<uint8_t> ReadDosFile(support::Runtime& rt, const std::string& path);
// Creates (or truncates) the file and writes the bytes; true on success.
bool WriteDosFile(support::Runtime& rt, const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace ravex::testing
