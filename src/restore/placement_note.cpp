/*
 * Writes, reads and removes the placement note, a small file in a drive's root. It records the
 * file a placement swaps, the output and copy names beside it, the file's attributes, length and
 * stamp before the swap, and the clean file's length and sums. MakePlacementNote fills a note from
 * the record and the file's directory entry. WritePlacementNote encodes it with a trailing
 * weighted sum, creates it only where none exists, and commits it. ReadPlacementNote tells absent,
 * unreadable, damaged and whole notes apart.
 */
#include "restore/placement_note.h"

#include <array>
#include <vector>

#include "platform/dos.h"
#include "support/byte_io.h"

namespace ravex::restore {

namespace {

// Put after a drive letter, this gives the note's path in that drive's root.
constexpr std::string_view kNoteName = ":\\RAVEXCM.PUT";
constexpr std::string_view kMagic = "RVXPLACE";
// A note of any other version fails to decode and is read as damaged.
constexpr uint8_t kVersion = 1;
// The only flag bit; a note with any other bit set fails to decode.
constexpr uint8_t kDropCopy = 0x01;
// Fixed part: magic, version, flags, attributes, length, time, date, clean
// length, three sums; then three names of a length byte each; then the sum.
constexpr std::size_t kFixed = 8 + 1 + 1 + 1 + 4 + 2 + 2 + 4 + 4 + 2 + 2;
// The fixed part, plus three names of a length byte and up to 255 characters each, plus the 2-byte
// sum.
constexpr std::size_t kLongest = kFixed + 3 * 256 + 2;

uint16_t ByteSum(const uint8_t* p, std::size_t n) {
  uint16_t s = 0;
  // Byte i is weighted by i % 251 + 1, so bytes 2, 3 sum to 2*1 + 3*2 = 8, wrapping at 65536; two
  // swapped bytes usually change the sum.
  for (std::size_t i = 0; i < n; ++i) s = static_cast<uint16_t>(s + p[i] * (i % 251 + 1));
  return s;
}

bool PutName(std::vector<uint8_t>& b, std::string_view name) {
  // Empty names are refused so that a zero length byte never appears, and GetName refuses one too;
  // longer names cannot fit the length byte.
  if (name.empty() || name.size() > 255) return false;
  b.push_back(static_cast<uint8_t>(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  return true;
}

bool GetName(const uint8_t*& p, const uint8_t* end, std::string& name) {
  // Fails at the end of data, on a zero length, or on a length longer than the bytes left before
  // the sum.
  if (p >= end || *p == 0 || end - p - 1 < *p) return false;
  name.assign(reinterpret_cast<const char*>(p + 1), *p);
  p += 1 + *p;
  return true;
}

bool Encode(const PlacementNote& note, std::vector<uint8_t>& b) {
  b.assign(kMagic.begin(), kMagic.end());
  b.push_back(kVersion);
  b.push_back(note.dropCopy ? kDropCopy : 0);
  b.push_back(note.attributes);
  support::PutU32(b, note.length);
  support::PutU16(b, note.stamp.time);
  support::PutU16(b, note.stamp.date);
  // The clean length is stored as its 32-bit pattern and cast back by Decode.
  support::PutU32(b, static_cast<uint32_t>(note.cleanLength));
  support::PutU32(b, note.wholeSum);
  support::PutU16(b, note.wordSum);
  support::PutU16(b, note.indexedSum);
  if (!PutName(b, note.name) || !PutName(b, note.output) || !PutName(b, note.copy)) return false;
  // The sum covers every byte before it, magic included, and is always last.
  support::PutU16(b, ByteSum(b.data(), b.size()));
  return true;
}

bool Decode(const uint8_t* data, std::size_t n, PlacementNote& note) {
  if (n < kFixed + 2 ||
      std::string_view(reinterpret_cast<const char*>(data), kMagic.size()) != kMagic)
    return false;
  // The sum is checked before any field is read, so any changed byte rejects the whole note.
  if (support::GetU16(data + n - 2) != ByteSum(data, n - 2)) return false;
  const uint8_t* p = data + kMagic.size();
  // After the magic: p[0] is the version, p[1] the flags, p[2] the attributes, and the 32-bit
  // length starts at p + 3.
  if (p[0] != kVersion || (p[1] & ~kDropCopy) != 0) return false;
  note.dropCopy = (p[1] & kDropCopy) != 0;
  note.attributes = p[2];
  note.length = support::GetU32(p + 3);
  note.stamp = {support::GetU16(p + 7), support::GetU16(p + 9)};
  note.cleanLength = static_cast<int32_t>(support::GetU32(p + 11));
  note.wholeSum = support::GetU32(p + 15);
  note.wordSum = support::GetU16(p + 19);
  note.indexedSum = support::GetU16(p + 21);
  p = data + kFixed;
  const uint8_t* end = data + n - 2;
  // p == end demands that nothing lies between the third name and the sum.
  return GetName(p, end, note.name) && GetName(p, end, note.output) && GetName(p, end, note.copy) &&
         p == end;
}

}  // namespace

std::string PlacementNotePath(std::string_view name) {
  // Only names starting with a drive letter and colon get a path; the empty result makes
  // WritePlacementNote fail.
  if (name.size() < 2 || name[1] != ':') return {};
  return std::string(1, name[0]) + std::string(kNoteName);
}

bool MakePlacementNote(support::Runtime& rt, const tables::RestoreInfo& record,
                       std::string_view output, std::string_view copy, bool dropCopy,
                       PlacementNote& note) {
  platform::FindState state;
  platform::FindData found;
  const uint8_t anyFile = platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem;
  // On a null name or a file that cannot be found, note is left untouched.
  if (record.name == nullptr ||
      rt.dos().FindFirst(record.name, anyFile, state, found) != platform::kErrNone)
    return false;
  note.name = record.name;
  note.output = output;
  note.copy = copy;
  note.dropCopy = dropCopy;
  // The live entry's attributes, size and stamp are kept so that an interrupted run can give them
  // back.
  note.attributes = found.attr;
  note.length = found.size;
  note.stamp = {found.time, found.date};
  note.cleanLength = record.fileLength;
  note.wholeSum = record.wholeSum;
  note.wordSum = record.wordSum;
  note.indexedSum = record.indexedSum;
  return true;
}

int16_t WritePlacementNote(support::Runtime& rt, const PlacementNote& note) {
  const std::string path = PlacementNotePath(note.name);
  std::vector<uint8_t> bytes;
  if (path.empty() || !Encode(note, bytes)) return kNoteFailed;
  int16_t handle = support::kNoHandle;
  const int16_t created = support::CreateNewForWrite(rt, path, handle);
  // An existing note is never overwritten; it is reported as kNoteInTheWay.
  if (created == support::kAlreadyThere) return kNoteInTheWay;
  if (created != 0) return kNoteFailed;
  // The note counts as written only once committed to the disk.
  const bool written =
      support::WriteExact(rt, handle, bytes.data(), static_cast<uint32_t>(bytes.size())) == 0 &&
      support::CommitFile(rt, handle) == 0;
  support::CloseFile(rt, handle);
  if (written) return kNoteWritten;
  // A note not written whole is deleted, so none with a bad sum is left behind.
  rt.dos().Delete(path);
  return kNoteFailed;
}

NoteRead ReadPlacementNote(support::Runtime& rt, std::string_view path, PlacementNote& note) {
  int16_t handle = support::kNoHandle;
  const uint16_t opened =
      rt.dos().Open(path, platform::kAccessRead | platform::kShareDenyWrite, handle);
  // A missing file or path means there is no note.
  if (opened == platform::kErrFileNotFound || opened == platform::kErrPathNotFound)
    return NoteRead::kNone;
  if (opened != platform::kErrNone) {
    rt.ShowMessage(support::kMsgOpenForRead);
    return NoteRead::kUnreadable;
  }
  // One byte more than the longest valid note, so a longer file reads past kLongest and is judged
  // damaged rather than cut to a valid length.
  std::array<uint8_t, kLongest + 1> data{};
  uint32_t n = 0;
  const uint16_t read = rt.dos().Read(handle, data.data(), static_cast<uint32_t>(data.size()), n);
  rt.dos().Close(handle);
  if (read != platform::kErrNone) {
    rt.ShowMessage(support::kMsgRead);
    return NoteRead::kUnreadable;
  }
  return n <= kLongest && Decode(data.data(), n, note) ? NoteRead::kWhole : NoteRead::kDamaged;
}

void RemovePlacementNote(support::Runtime& rt, std::string_view name) {
  const std::string path = PlacementNotePath(name);
  // A negative attribute result is taken to mean no note, and nothing is removed.
  if (!path.empty() && support::GetAttributes(rt, path) >= 0) support::RemoveFile(rt, path);
}

}  // namespace ravex::restore
