/*
 * Compares the snapshot's entries with the drive's current ones in a single merge over two
 * name-sorted lists, and sorts every difference into the change batch or, for a changed executable
 * under cure, into the request and its side pair. Counts of added, deleted and changed files are
 * kept as it goes, and the current list becomes the next snapshot whole. PutListing writes a full
 * listing as one batch of added items, and DisplayName builds the text the cure module shows for a
 * changed file.
 */
#include "checker/compare.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp866.h"
#include "platform/dos_time.h"

namespace ravex::checker {

namespace {

Item ItemOf(char kind, const FileEntry& e) {
  return Item{kind, e.time, e.date, e.size, e.name};
}

// The digest is compared as well, so a file whose size and stamp were kept but whose bytes changed
// still counts as changed.
bool Differs(const FileEntry& a, const FileEntry& b) {
  return a.size != b.size || a.time != b.time || a.date != b.date || a.digest != b.digest;
}

// A changed executable that is not accepted keeps its old entry, in the
// same place of the list.
void Changed(const FileEntry& before, FileEntry& after, const CompareRules& rules, Comparison& c) {
  // isExecutable is tested before it is called because calling an empty std::function throws.
  if (rules.cure && rules.isExecutable && rules.isExecutable(after)) {
    c.request.push_back(ItemOf(transfer::kUpdatedLetter, after));
    c.side.push_back({after.name, DisplayName(before, after)});
    // Because `now` is moved into the accepted list at the end, overwriting this entry is what
    // carries the old entry into the next snapshot.
    after = before;
    return;
  }
  c.batch.push_back(ItemOf(transfer::kUpdatedLetter, after));
  ++c.changed;
}

}  // namespace

Comparison Compare(const std::vector<FileEntry>& old, std::vector<FileEntry>&& now,
                   const CompareRules& rules) {
  Comparison c;
  std::size_t i = 0, j = 0;
  // Example: old {A, C} and now {B, C}: A < B gives D for A, then B < C gives A for B, then C
  // meets C and is compared.
  while (i < old.size() || j < now.size()) {
    // The test of j against the end comes first, so that now[j] is never read once now is used up.
    if (j == now.size() || (i < old.size() && old[i].name < now[j].name)) {
      c.batch.push_back(ItemOf(transfer::kDeletedLetter, old[i++]));
      ++c.deleted;
    } else if (i == old.size() || now[j].name < old[i].name) {
      c.batch.push_back(ItemOf(transfer::kAddedLetter, now[j++]));
      ++c.added;
    } else {
      if (Differs(old[i], now[j])) Changed(old[i], now[j], rules, c);
      ++i;
      ++j;
    }
  }
  // The next snapshot is the list as it is now, taken over whole: a second
  // list of a million entries would not fit beside the first.
  c.accepted = std::move(now);
  return c;
}

void PutListing(Bytes& out, const std::vector<FileEntry>& files) {
  // Reserved once so that a long listing does not reallocate as it grows: one record head and one
  // clipped name per entry, plus two heads for the opening and closing commands.
  std::size_t size = 2 * transfer::kRecordHeadSize;
  for (const FileEntry& e : files)
    size += transfer::kRecordHeadSize + std::min(e.name.size(), transfer::kMaxItemName);
  out.reserve(out.size() + size);
  PutCommand(out, transfer::kBatchLetter);
  for (const FileEntry& e : files) {
    PutU8(out, transfer::kAddedLetter);
    PutU16(out, e.time);
    PutU16(out, e.date);
    PutU32(out, e.size);
    // Longer names are cut to kMaxItemName, through a string_view so that no copy of the name is
    // made.
    PutText(out, std::string_view(e.name).substr(0, transfer::kMaxItemName));
    PutU8(out, 0);
  }
  PutCommand(out, transfer::kEndLetter);
}

std::string DisplayName(const FileEntry& before, const FileEntry& after) {
  const platform::DosDateTime t = platform::UnpackDosStamp(after.time, after.date);
  char when[64];
  // The buffer leaves room for the widest numbers the format can produce.
  std::snprintf(when, sizeof when, "%02d.%02d.%04d %02d:%02d", t.day, t.month, t.year, t.hour,
                t.minute);
  const std::string note = "  (было " + std::to_string(before.size) + " байт, стало " +
                           std::to_string(after.size) + ", изменен " + when + ")";
  // If the note cannot be put in CP866, the bare name is shown.
  const auto cp866 = platform::Utf8ToCp866(note);
  return after.name + (cp866 ? *cp866 : std::string());
}

}  // namespace ravex::checker
