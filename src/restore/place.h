// Putting a rebuilt file in place of the infected one.  The engine writes
// the rebuilt file beside the infected one under the output name; the
// infected file may stay under the copy name.  Both names are the file's
// own with the last two letters of its extension replaced:
//   C:\DOS\EDIT.COM -> C:\DOS\EDIT.CBF (output), C:\DOS\EDIT.CVR (copy).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/runtime.h"

namespace ravex::restore {

// Message of a copy that could not be made.
inline constexpr int16_t kMsgCopyFailed = 323;
inline constexpr uint32_t kCopyBuffer = 8192;

// PutRestoredFile modes.
inline constexpr int16_t kPutAside = 0;     // an unrestored file gets the copy name
inline constexpr int16_t kPutRestored = 1;  // the rebuilt file takes the name
inline constexpr int16_t kPutNothing = 2;   // an unrestored file stays as it is

// The file's name with the last two characters replaced by suffix, or
// nothing when the name has no three-letter extension to take them, or when
// the result would be the file itself or not a plain name in its directory.
std::optional<std::string> DerivedName(std::string_view name, std::string_view suffix);
std::optional<std::string> OutputNameOf(std::string_view name);
std::optional<std::string> CopyNameOf(std::string_view name);

// The output name into buffer, a stale file of that name deleted; 0, or -1
// (buffer untouched) when no output name can be formed, or when the name
// cannot have a copy name either, so the file could not be put in place.
int16_t MakeOutputName(support::Runtime& rt, std::string_view name, std::string& buffer);

// Always 0: failures are shown by the file operations and leave the files in
// the state reached.  output is empty for the unrestored modes.
int16_t PutRestoredFile(support::Runtime& rt, std::string_view output, std::string_view name,
                        int16_t mode);

// Copies the source's content, time and date to the destination, which is
// created, or (in place) overwritten in the existing file.  0, or -1 after
// message 323; a destination left half-written is deleted.
int16_t CopyFileData(support::Runtime& rt, std::string_view source, std::string_view destination,
                     bool inPlace);

// Deletes the file's infected copy, if there is one.  Always 0.
int16_t DeleteInfectedCopy(support::Runtime& rt, std::string_view name);

// Free space of the name's drive in kilobytes; 0 when it cannot be told.
uint32_t FreeSpaceOfPath(support::Runtime& rt, std::string_view name);

}  // namespace ravex::restore
