#include "restore/interrupted.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/dos.h"
#include "restore/free_space.h"
#include "restore/place.h"
#include "restore/placement_note.h"
#include "restore/proof.h"
#include "support/file_ops.h"

namespace ravex::restore {

namespace {

constexpr uint8_t kAnyFile =
    platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem;
constexpr int kVariants = 99;

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

// name is derived from file with suffix, or one of its variants.
bool IsDerivedFrom(std::string_view name, std::string_view file, std::string_view suffix) {
  const auto derived = DerivedName(file, suffix);
  if (!derived || SameName(name, file)) return false;
  if (SameName(name, *derived)) return true;
  for (int n = 1; n <= kVariants; ++n)
    if (SameName(name, NameVariant(*derived, n))) return true;
  return false;
}

// A note names only files that a restoration on this drive could have
// made: the file itself and names derived from it.  Anything else was not
// written by this program and is not trusted.
bool BelongsTogether(const PlacementNote& note, char drive) {
  const std::string& n = note.name;
  return n.size() > 3 &&
         std::toupper(static_cast<unsigned char>(n[0])) ==
             std::toupper(static_cast<unsigned char>(drive)) &&
         n[1] == ':' && n[2] == '\\' && IsDerivedFrom(note.output, n, kOutputSuffix) &&
         IsDerivedFrom(note.copy, n, kCopySuffix);
}

bool Find(support::Runtime& rt, std::string_view path, platform::FindData& found) {
  platform::FindState state;
  return rt.dos().FindFirst(path, kAnyFile, state, found) == platform::kErrNone;
}

bool Exists(support::Runtime& rt, std::string_view path) {
  platform::FindData found;
  return Find(rt, path, found);
}

// The file is what the note's record describes.
Proof Prove(support::Runtime& rt, std::string_view path, const PlacementNote& note) {
  return ProveFile(rt, path, note.cleanLength, {note.wholeSum, note.wordSum, note.indexedSum});
}

// A file that cannot be read now is left with everything else; the next
// run looks again.
int16_t LeftUnread(support::Runtime& rt, Proof proof) {
  if (proof == Proof::kNotOpened) rt.ShowMessage(support::kMsgOpenForRead);
  return kPlacementLeft;
}

bool Rename(support::Runtime& rt, std::string_view from, std::string_view to) {
  return rt.dos().Rename(from, to) == platform::kErrNone;
}

void SetAttributesIfOther(support::Runtime& rt, std::string_view path, uint8_t attributes) {
  if (support::GetAttributes(rt, path) != attributes) support::SetAttributes(rt, path, attributes);
}

// The proven rebuilt file takes the name as the placement would have given
// it: the infected file aside under the copy name first, if it still has
// the name.
bool PutRebuiltInPlace(support::Runtime& rt, const PlacementNote& note) {
  if (Exists(rt, note.name)) {
    if (Exists(rt, note.copy)) return false;
    support::SetAttributes(rt, note.name, 0);
    if (!Rename(rt, note.name, note.copy)) return false;
  }
  SetAttributesIfOther(rt, note.output, note.attributes);
  return Rename(rt, note.output, note.name);
}

// What the keep mode had left to do once the file was in place.
int16_t FinishCopy(support::Runtime& rt, const PlacementNote& note) {
  SetAttributesIfOther(rt, note.name, note.attributes);
  if (Exists(rt, note.copy)) {
    SetAttributesIfOther(rt, note.copy, 0);
    if (note.dropCopy && support::RemoveFile(rt, note.copy) != 0) return kPlacementLeft;
  }
  return kPlacementFinished;
}

// The slack method lengthens the infected file to its cluster's end and
// opens it with the archive attribute only; a run cut short there leaves it
// so.  It goes back to its length, time and date and attributes.
int16_t GiveBackInfected(support::Runtime& rt, const PlacementNote& note) {
  platform::FindData found;
  if (!Find(rt, note.name, found)) return kPlacementLeft;
  if (found.size != note.length || found.time != note.stamp.time || found.date != note.stamp.date) {
    // Only what the slack method adds is cut: up to the end of the file's
    // last cluster.  A file that is longer was written by someone else
    // since (the user, a program), and it is not this program's to cut.
    const uint64_t cluster = ClusterSize(rt, note.name);
    const uint64_t lengthened = (uint64_t{note.length} + cluster - 1) / cluster * cluster;
    if (found.size < note.length || found.size > lengthened) return kPlacementLeft;
    int16_t handle = support::kNoHandle;
    if (support::OpenForUpdate(rt, note.name, handle) != 0) return kPlacementLeft;
    const uint8_t none = 0;
    const bool cut = support::SeekTo(rt, handle, note.length) == 0 &&
                     support::WriteExact(rt, handle, &none, 0) == 0 &&
                     support::SetFileStamp(rt, handle, note.stamp) == 0;
    support::CloseFile(rt, handle);
    if (!cut) return kPlacementLeft;
  }
  SetAttributesIfOther(rt, note.name, note.attributes);
  return kPlacementUndone;
}

int16_t PutRight(support::Runtime& rt, const PlacementNote& note) {
  if (Exists(rt, note.output)) {
    const Proof output = Prove(rt, note.output, note);
    if (output == Proof::kProven) {
      if (!PutRebuiltInPlace(rt, note)) return kPlacementLeft;
      return FinishCopy(rt, note);
    }
    if (output != Proof::kNotProven) return LeftUnread(rt, output);
    // The engine's output, cut short before it was proven.
    support::SetAttributes(rt, note.output, 0);
    if (support::RemoveFile(rt, note.output) != 0) return kPlacementLeft;
  }
  if (!Exists(rt, note.name)) {
    // The infected file went aside and no rebuilt file followed it.
    if (!Exists(rt, note.copy) || !Rename(rt, note.copy, note.name)) return kPlacementLeft;
    SetAttributesIfOther(rt, note.name, note.attributes);
    return kPlacementUndone;
  }
  const Proof file = Prove(rt, note.name, note);
  if (file == Proof::kProven) return FinishCopy(rt, note);
  if (file != Proof::kNotProven) return LeftUnread(rt, file);
  return GiveBackInfected(rt, note);
}

}  // namespace

int16_t FinishInterruptedPlacement(support::Runtime& rt, char drive) {
  const std::string path = PlacementNotePath(std::string(1, drive) + ":");
  if (support::GetAttributes(rt, path) < 0) return kNoPlacementLeft;
  PlacementNote note;
  const NoteRead read = ReadPlacementNote(rt, path, note);
  if (read == NoteRead::kNone) return kNoPlacementLeft;
  // A note that cannot be read now may name a file whose name is empty:
  // it stays for a run that can read it.
  if (read == NoteRead::kUnreadable) return kPlacementLeft;
  if (read == NoteRead::kDamaged || !BelongsTogether(note, drive)) {
    // Its own name is the program's: a note cut short is the only kind
    // that exists, and it was written before any file was touched, which
    // is what the message says.
    support::SetAttributes(rt, path, 0);
    if (support::RemoveFile(rt, path) != 0) return kPlacementLeft;
    rt.ShowMessage(kMsgPlacementUndone);
    return kNoteDropped;
  }
  const int16_t result = PutRight(rt, note);
  if (result == kPlacementLeft) return result;
  support::RemoveFile(rt, path);
  rt.ShowMessage(result == kPlacementFinished ? kMsgPlacementFinished : kMsgPlacementUndone);
  return result;
}

}  // namespace ravex::restore
