// The note a restoration keeps on the disk while it rebuilds one file and
// puts it in place: which files are its own (the output and the copy name it
// chose), what the infected file was like before the engine touched it, and
// the sums that prove a rebuilt file.  A run cut short leaves the note; the
// next run reads it and finishes or undoes the placement (interrupted.h).
// It lies in the root of the file's drive, is written whole and committed
// before the output file exists, and is deleted once the file is done with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/file_ops.h"
#include "support/runtime.h"
#include "tables/restore_info.h"

namespace ravex::restore {

struct PlacementNote {
  std::string name;       // the infected file
  std::string output;     // where the engine writes the rebuilt file
  std::string copy;       // where the infected file goes aside
  bool dropCopy = false;  // the keep mode deletes the copy once the file is in place
  // The infected file before the engine touched it.
  uint8_t attributes = 0;
  uint32_t length = 0;
  support::FileStamp stamp;
  // The record's proof of a rebuilt file.
  int32_t cleanLength = 0;
  uint32_t wholeSum = 0;
  uint16_t wordSum = 0;
  uint16_t indexedSum = 0;
};

// "X:\RAVEXCM.PUT" for the drive of name; empty when name has no drive.
std::string PlacementNotePath(std::string_view name);

// The note for the file as it is now, with the record's sums.  False when
// the file cannot be found.
bool MakePlacementNote(support::Runtime& rt, const tables::RestoreInfo& record,
                       std::string_view output, std::string_view copy, bool dropCopy,
                       PlacementNote& note);

// Writes and commits the note: 0, or 1 after the file operation's message,
// with no note left behind.
int16_t WritePlacementNote(support::Runtime& rt, const PlacementNote& note);
// 0 a whole note; 1 no note; 2 a note that is cut short or damaged.  Silent.
int16_t ReadPlacementNote(support::Runtime& rt, std::string_view path, PlacementNote& note);
// Deletes the note of name's drive.
void RemovePlacementNote(support::Runtime& rt, std::string_view name);

}  // namespace ravex::restore
