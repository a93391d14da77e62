#include "snapshot.h"

#include <algorithm>

namespace ravex::checker {

namespace {

// name length, size, time, date, flags, digest, host size, times, inode, device
constexpr std::size_t kEntryFixed = 1 + 4 + 2 + 2 + 1 + 32 + 8 * 5;
constexpr std::size_t kFirstEntryFixed = 1 + 4 + 2 + 2 + 8;
constexpr std::size_t kCheckBytes = 32;
constexpr std::size_t kFirstCheckBytes = 8;
constexpr uint8_t kFlagLegacy = 0x01;

bool OnDrive(std::string_view name, char drive) {
  return name.size() > 3 && name[0] == drive && name[1] == ':' && name[2] == '\\';
}

bool DecodeName(ByteReader& in, char drive, FileEntry& e) {
  const uint8_t length = in.U8();
  if (!in.ok() || length == 0 || length > kMaxListedName) return false;
  e.name.assign(in.Text(length));
  return in.ok() && OnDrive(e.name, drive) && e.name.find('\0') == std::string::npos;
}

void PutDigest(Bytes& out, const Digest& d) {
  out.insert(out.end(), d.begin(), d.end());
}

bool DecodeEntry(ByteReader& in, char drive, FileEntry& e) {
  if (!DecodeName(in, drive, e)) return false;
  e.size = in.U32();
  e.time = in.U16();
  e.date = in.U16();
  const uint8_t flags = in.U8();
  const std::string_view digest = in.Text(e.digest.size());
  if (!in.ok() || (flags & ~kFlagLegacy) != 0) return false;
  for (std::size_t i = 0; i < e.digest.size(); ++i) e.digest[i] = static_cast<uint8_t>(digest[i]);
  e.legacy = (flags & kFlagLegacy) != 0;
  e.id.size = in.U64();
  e.id.mtime = static_cast<int64_t>(in.U64());
  e.id.ctime = static_cast<int64_t>(in.U64());
  e.id.inode = in.U64();
  e.id.device = in.U64();
  return in.ok();
}

// The first format: no identity, and an FNV-1a 64 of the content.
bool DecodeFirstEntry(ByteReader& in, char drive, FileEntry& e) {
  if (!DecodeName(in, drive, e)) return false;
  e.size = in.U32();
  e.time = in.U16();
  e.date = in.U16();
  e.digest = LegacyDigest(in.U64());
  e.legacy = true;
  return in.ok();
}

// The check value at the end: SHA-256 now, FNV-1a 64 in the first format.
bool CheckValueFits(const Bytes& bytes, uint16_t version, std::size_t& body) {
  if (version == kSnapshotVersion) {
    if (bytes.size() < kCheckBytes) return false;
    body = bytes.size() - kCheckBytes;
    const Digest want = DigestOf(bytes.data(), body);
    return std::equal(want.begin(), want.end(), bytes.begin() + static_cast<std::ptrdiff_t>(body));
  }
  if (bytes.size() < kFirstCheckBytes) return false;
  body = bytes.size() - kFirstCheckBytes;
  ByteReader check(bytes.data() + body, kFirstCheckBytes);
  return check.U64() == LegacyDigestAdd(kLegacyDigestStart, bytes.data(), body);
}

}  // namespace

Digest LegacyDigest(uint64_t fnv) {
  Digest d{};
  for (std::size_t i = 0; i < 8; ++i) d[i] = static_cast<uint8_t>(fnv >> (8 * i));
  return d;
}

bool EncodeSnapshotTo(const Snapshot& snapshot, const ByteSink& sink) {
  constexpr std::size_t kPiece = 1u << 20;
  ContentDigest check;
  Bytes out;
  out.reserve(kPiece + kEntryFixed + kMaxListedName);
  const auto flush = [&] {
    check.Add(out.data(), out.size());
    const bool ok = sink(out.data(), out.size());
    out.clear();
    return ok;
  };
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
    PutU8(out, e.legacy ? kFlagLegacy : 0);
    PutDigest(out, e.digest);
    PutU64(out, e.id.size);
    PutU64(out, static_cast<uint64_t>(e.id.mtime));
    PutU64(out, static_cast<uint64_t>(e.id.ctime));
    PutU64(out, e.id.inode);
    PutU64(out, e.id.device);
    if (out.size() >= kPiece && !flush()) return false;
  }
  if (!flush()) return false;
  PutDigest(out, check.Finish());
  return sink(out.data(), out.size());
}

Bytes EncodeSnapshot(const Snapshot& snapshot) {
  Bytes all;
  EncodeSnapshotTo(snapshot, [&all](const uint8_t* data, std::size_t size) {
    all.insert(all.end(), data, data + size);
    return true;
  });
  return all;
}

bool DecodeSnapshot(const Bytes& bytes, char drive, Snapshot& out) {
  out = Snapshot{};
  ByteReader head(bytes);
  if (head.Text(kSnapshotMagic.size()) != kSnapshotMagic) return false;
  const uint16_t version = head.U16();
  if (!head.ok() || (version != kSnapshotVersion && version != kFirstSnapshotVersion)) return false;
  std::size_t body = 0;
  if (!CheckValueFits(bytes, version, body)) return false;
  ByteReader in(bytes.data(), body);
  in.Text(kSnapshotMagic.size());
  in.U16();
  Snapshot s;
  s.state = in.U16();
  const uint32_t count = in.U32();
  // Each entry takes at least its fixed part and one character: a count that
  // cannot fit is refused before anything is reserved for it.
  const std::size_t least = 1 + (version == kSnapshotVersion ? kEntryFixed : kFirstEntryFixed);
  if (!in.ok() || count > in.left() / least) return false;
  s.files.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    FileEntry e;
    const bool ok =
        version == kSnapshotVersion ? DecodeEntry(in, drive, e) : DecodeFirstEntry(in, drive, e);
    if (!ok) return false;
    if (!s.files.empty() && !(s.files.back().name < e.name)) return false;
    s.files.push_back(std::move(e));
  }
  if (in.left() != 0) return false;
  out = std::move(s);
  return true;
}

}  // namespace ravex::checker
