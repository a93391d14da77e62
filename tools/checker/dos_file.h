// Whole-file reads and writes through the machine's DOS services, so that
// the checker sees names, case, code page and drive bounds exactly as the
// cure module does.  Every call returns 0 or a DOS error code, or one of the
// two codes below that DOS itself never gives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "checker/byte_io.h"
#include "platform/dos.h"

namespace ravex::checker {

inline constexpr uint16_t kErrTooLarge = 0xFF00;  // larger than the caller's limit
inline constexpr uint16_t kErrDiskFull = 0xFF01;  // a write stopped short

// The file's bytes; kErrTooLarge (nothing read) when it is longer than limit.
uint16_t ReadWholeFile(platform::Dos& dos, std::string_view path, uint32_t limit, Bytes& out);
// Creates the file afresh (an old one of the name is deleted first), writes
// bytes and commits them to the disk before it closes the file.
uint16_t WriteNewFile(platform::Dos& dos, std::string_view path, const Bytes& bytes);
// The same, with the bytes handed to the sink in pieces by produce.
uint16_t WriteNewFile(platform::Dos& dos, std::string_view path,
                      const std::function<void(const ByteSink&)>& produce);
// Puts the finished file `from` in the place of `path`: from takes the old
// file's attributes (with archive set, so a hidden or read-only TransferFile
// stays so), the old file is deleted and from renamed.  DOS cannot rename
// over a file, so for a moment the name is free; a run that starts then
// finds `from` complete and finishes the work.
uint16_t ReplaceFile(platform::Dos& dos, std::string_view from, std::string_view path);
// True when the file exists; errors other than "not there" are in rc.
bool FileExists(platform::Dos& dos, std::string_view path, uint16_t& rc);
// Deletes the file if it exists (read-only is cleared first); 0 when it is
// gone afterwards.
uint16_t DeleteIfExists(platform::Dos& dos, std::string_view path);

// A short English description of a code for the messages on standard error.
std::string DescribeError(uint16_t code);

}  // namespace ravex::checker
