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

// Results of WritePlacementNote.
inline constexpr int16_t kNoteWritten = 0;
inline constexpr int16_t kNoteFailed = 1;  // after the file operation's message
// A note is already on the drive (a placement that a later run must put
// right): it is not replaced, and nothing is shown.
inline constexpr int16_t kNoteInTheWay = 2;

// Writes and commits the note as a new file; no note is left behind when
// that fails.  An existing file of the note's name is never replaced: it
// is the record of another placement, and losing it would lose the file it
// names.
int16_t WritePlacementNote(support::Runtime& rt, const PlacementNote& note);

// What reading a note found.
enum class NoteRead : int16_t {
  kWhole,
  kNone,
  kDamaged,  // cut short, or not a note at all
  // It could not be opened or read now (another program holds it, a read
  // fault, a drive not ready): nothing is known of it.  205 or 208 shown.
  kUnreadable,
};
NoteRead ReadPlacementNote(support::Runtime& rt, std::string_view path, PlacementNote& note);
// Deletes the note of name's drive.
void RemovePlacementNote(support::Runtime& rt, std::string_view name);

}  // namespace ravex::restore
