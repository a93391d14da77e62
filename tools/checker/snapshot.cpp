#include "checker/snapshot.h"

#include <algorithm>

namespace ravex::checker {

namespace {

// name length, size, time, date, digest kind, digest, host size, times, inode, device
constexpr std::size_t kEntryFixed = 1 + 4 + 2 + 2 + 1 + 32 + 8 * 5;
constexpr std::size_t kFirstEntryFixed = 1 + 4 + 2 + 2 + 8;
// The second format's byte before the digest: bit 0 set for a first-format
// digest, else it is SHA-256.
constexpr uint8_t kSecondFlagFnv = 0x01;

// Each format digests its files' contents, and its own bytes for the check
// value at its end, with one kind of digest.
DigestKind DigestOfFormat(uint16_t version) {
  switch (version) {
    case kFirstSnapshotVersion:
      return DigestKind::kFnv1a64;
    case kSecondSnapshotVersion:
      return DigestKind::kSha256;
    default:
      return kCurrentDigest;
  }
}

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

bool DecodeKind(uint8_t stored, uint16_t version, DigestKind& kind) {
  if (version == kSecondSnapshotVersion) {
    if ((stored & ~kSecondFlagFnv) != 0) return false;
    kind = stored ? DigestKind::kFnv1a64 : DigestKind::kSha256;
    return true;
  }
  if (stored > static_cast<uint8_t>(DigestKind::kSha256)) return false;
  kind = static_cast<DigestKind>(stored);
  return true;
}

// The second format and this one differ only in what the byte before the
// digest says.
bool DecodeEntry(ByteReader& in, char drive, uint16_t version, FileEntry& e) {
  if (!DecodeName(in, drive, e)) return false;
  e.size = in.U32();
  e.time = in.U16();
  e.date = in.U16();
  const uint8_t kind = in.U8();
  const std::string_view digest = in.Text(e.digest.size());
  if (!in.ok() || !DecodeKind(kind, version, e.kind)) return false;
  for (std::size_t i = 0; i < e.digest.size(); ++i) e.digest[i] = static_cast<uint8_t>(digest[i]);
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
  e.digest = FnvDigest(in.U64());
  e.kind = DigestKind::kFnv1a64;
  return in.ok();
}

bool CheckValueFits(const Bytes& bytes, uint16_t version, std::size_t& body) {
  const DigestKind kind = DigestOfFormat(version);
  const std::size_t size = DigestSize(kind);
  if (bytes.size() < size) return false;
  body = bytes.size() - size;
  const Digest want = DigestOf(bytes.data(), body, kind);
  return std::equal(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(size),
                    bytes.begin() + static_cast<std::ptrdiff_t>(body));
}

}  // namespace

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
    PutU8(out, static_cast<uint8_t>(e.kind));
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
  if (!head.ok() || version < kFirstSnapshotVersion || version > kSnapshotVersion) return false;
  std::size_t body = 0;
  if (!CheckValueFits(bytes, version, body)) return false;
  ByteReader in(bytes.data(), body);
  in.Text(kSnapshotMagic.size());
  in.U16();
  Snapshot s;
  s.version = version;
  s.state = in.U16();
  const uint32_t count = in.U32();
  // Each entry takes at least its fixed part and one character: a count that
  // cannot fit is refused before anything is reserved for it.
  const bool first = version == kFirstSnapshotVersion;
  const std::size_t least = 1 + (first ? kFirstEntryFixed : kEntryFixed);
  if (!in.ok() || count > in.left() / least) return false;
  s.files.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    FileEntry e;
    const bool ok = first ? DecodeFirstEntry(in, drive, e) : DecodeEntry(in, drive, version, e);
    if (!ok) return false;
    if (!s.files.empty() && !(s.files.back().name < e.name)) return false;
    s.files.push_back(std::move(e));
  }
  if (in.left() != 0) return false;
  out = std::move(s);
  return true;
}

}  // namespace ravex::checker
