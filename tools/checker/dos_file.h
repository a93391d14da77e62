// Whole-file reads and writes through the machine's DOS services, so that
// the checker sees names, case, code page and drive bounds exactly as the
// cure module does.  Every call returns 0 or a DOS error code, or one of the
// two codes below that DOS itself never gives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "byte_io.h"
#include "platform/dos.h"

namespace ravex::checker {

inline constexpr uint16_t kErrTooLarge = 0xFF00;  // larger than the caller's limit
inline constexpr uint16_t kErrDiskFull = 0xFF01;  // a write stopped short

// The file's bytes; kErrTooLarge (nothing read) when it is longer than limit.
uint16_t ReadWholeFile(platform::Dos& dos, std::string_view path, uint32_t limit, Bytes& out);
// Creates or truncates the file and writes bytes.  A file that existed gets
// its attributes back (with archive set), so a hidden or read-only
// TransferFile stays so.
uint16_t WriteWholeFile(platform::Dos& dos, std::string_view path, const Bytes& bytes);
// Deletes the file if it exists (read-only is cleared first); 0 when it is
// gone afterwards.
uint16_t DeleteIfExists(platform::Dos& dos, std::string_view path);
// FNV-1a 64 of the file's content.
uint16_t DigestFile(platform::Dos& dos, std::string_view path, uint64_t& digest);

// A short English description of a code for the messages on standard error.
std::string DescribeError(uint16_t code);

}  // namespace ravex::checker
