#include "snapshot.h"

#include "digest.h"

namespace ravex::checker {

namespace {

constexpr std::size_t kEntryFixed = 4 + 2 + 2 + 8;

bool OnDrive(std::string_view name, char drive) {
  return name.size() > 3 && name[0] == drive && name[1] == ':' && name[2] == '\\';
}

bool DecodeEntry(ByteReader& in, char drive, FileEntry& e) {
  const uint8_t length = in.U8();
  if (!in.ok() || length == 0 || length > kMaxListedName) return false;
  e.name.assign(in.Text(length));
  e.size = in.U32();
  e.time = in.U16();
  e.date = in.U16();
  e.digest = in.U64();
  return in.ok() && OnDrive(e.name, drive) && e.name.find('\0') == std::string::npos;
}

}  // namespace

Bytes EncodeSnapshot(const Snapshot& snapshot) {
  Bytes out;
  PutText(out, kSnapshotMagic);
  PutU16(out, kSnapshotVersion);
  PutU16(out, snapshot.state);
  PutU32(out, static_cast<uint32_t>(snapshot.files.size()));
  for (const FileEntry& e : snapshot.files) {
    PutU8(out, static_cast<uint8_t>(e.name.size()));
    PutText(out, e.name);
    PutU32(out, e.size);
    PutU16(out, e.time);
    PutU16(out, e.date);
    PutU64(out, e.digest);
  }
  PutU64(out, DigestAdd(kDigestStart, out.data(), out.size()));
  return out;
}

bool DecodeSnapshot(const Bytes& bytes, char drive, Snapshot& out) {
  out = Snapshot{};
  if (bytes.size() < 8) return false;
  const std::size_t body = bytes.size() - 8;
  ByteReader check(bytes.data() + body, 8);
  if (check.U64() != DigestAdd(kDigestStart, bytes.data(), body)) return false;
  ByteReader in(bytes.data(), body);
  if (in.Text(kSnapshotMagic.size()) != kSnapshotMagic || in.U16() != kSnapshotVersion)
    return false;
  Snapshot s;
  s.state = in.U16();
  const uint32_t count = in.U32();
  // Each entry takes at least 1 + 4 + kEntryFixed bytes: a count that cannot
  // fit is refused before anything is reserved for it.
  if (!in.ok() || count > in.left() / (1 + 4 + kEntryFixed)) return false;
  s.files.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    FileEntry e;
    if (!DecodeEntry(in, drive, e)) return false;
    if (!s.files.empty() && !(s.files.back().name < e.name)) return false;
    s.files.push_back(std::move(e));
  }
  if (in.left() != 0) return false;
  out = std::move(s);
  return true;
}

}  // namespace ravex::checker
