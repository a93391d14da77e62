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

// The last two characters of the names beside the file.
inline constexpr std::string_view kOutputSuffix = "BF";
inline constexpr std::string_view kCopySuffix = "VR";

// Results of MakePlacementNames, PutRestoredFile and PutAside.
inline constexpr int16_t kPlaced = 0;
inline constexpr int16_t kNoExtension = -1;  // no three-letter extension to derive names from
inline constexpr int16_t kNotPlaced = -2;    // the file still holds its old content, or none
inline constexpr int16_t kNoFreeName = -3;   // every variant of the derived name is taken

// The file's name with the last two characters replaced by suffix, or
// nothing when the name has no three-letter extension to take them, or when
// the result would not be a plain name in the file's directory.  The result
// may be the file's own name (PROG.OVR keeps itself as its copy name).
std::optional<std::string> DerivedName(std::string_view name, std::string_view suffix);
// The n-th variant of a derived name: "~n" at the end of its name part, cut
// so that the name part keeps to eight characters (SALES.DBF, SALES~1.DBF).
std::string NameVariant(std::string_view derived, int n);
// The derived name, or its first variant, that is neither the file itself
// nor taken by any directory entry; nothing when there is none.  A file this
// run did not create is never overwritten or deleted for a name of its own.
std::optional<std::string> FreeDerivedName(support::Runtime& rt, std::string_view name,
                                           std::string_view suffix);
std::optional<std::string> OutputNameOf(std::string_view name);
std::optional<std::string> CopyNameOf(std::string_view name);

// The names a placement uses beside the file: where the engine writes the
// rebuilt file, and where the infected file goes aside.  Found free once,
// before the placement note records them, and used as found.
struct PlacementNames {
  std::string output;
  std::string copy;
};

// Free names for the file's placement: kPlaced; kNoExtension, or
// kNoFreeName when no output name or no copy name is free (names untouched).
int16_t MakePlacementNames(support::Runtime& rt, std::string_view name, PlacementNames& names);

// The rebuilt file at names.output takes the name: kPlaced when the rebuilt
// bytes hold it; kNotPlaced when they do not (another program holds the
// file, a rename failed; the output is deleted if the infected file still
// has the name, and kept otherwise).  The output must be whole and
// committed: it takes the name by renames alone, wearing the file's
// attributes, and the infected file goes to names.copy with none.  copy
// gets the name of the copy this call made, or stays empty.
int16_t PutRestoredFile(support::Runtime& rt, const PlacementNames& names, std::string_view name,
                        std::string& copy);
// An unrestored file goes to its first free copy name: kPlaced, else
// kNoExtension, kNotPlaced or kNoFreeName.  copy as for PutRestoredFile.
int16_t PutAside(support::Runtime& rt, std::string_view name, std::string& copy);

// Deletes an infected copy that this run made under copy, if it is still
// there.  Always 0.
int16_t DeleteInfectedCopy(support::Runtime& rt, std::string_view copy);

// Free space of the name's drive in kilobytes; 0 when it cannot be told.
uint32_t FreeSpaceOfPath(support::Runtime& rt, std::string_view name);

}  // namespace ravex::restore
