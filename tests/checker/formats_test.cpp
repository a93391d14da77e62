// The checker's snapshot and its reading of an earlier TransferFile: both
// come from the disk and may be damaged, so every way of being wrong is
// refused without reading past the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "checker/digest.h"
#include "checker/snapshot.h"
#include "checker/transfer_out.h"
#include "helpers/checker_fixture.h"

namespace ravex::checker {
namespace {

// One entry of each digest kind. Only the first has a known file identity, and the second has the
// largest size and a name of exactly 100 characters, the longest the decoder takes.
Snapshot Sample() {
  Snapshot s;
  s.state = 0x1234;
  FileEntry a{"C:\\A.COM", 5, 0x1111, 0x2222, DigestOf(nullptr, 0)};
  a.id = {5, -7, 1700000000123456789, 0x1122334455667788ull, 0x99};
  FileEntry b{"C:\\DIR\\" + std::string(93, 'X'), 0xFFFFFFFF, 1, 2, FnvDigest(3)};
  b.kind = DigestKind::kFnv1a64;
  FileEntry c{"C:\\Z.EXE", 3, 4, 5, DigestOf(nullptr, 0, DigestKind::kSha256)};
  c.kind = DigestKind::kSha256;
  s.files = {a, b, c};
  return s;
}

// The first format, as its writer made it: FNV-1a 64 digests and check value.
Bytes FirstFormat(uint16_t state, const std::vector<std::pair<std::string, uint64_t>>& files) {
  Snapshot s;
  s.state = state;
  for (const auto& [name, fnv] : files)
    s.files.push_back({name, 4, 0x1000, 0x5821, FnvDigest(fnv)});
  return testing::EncodeOlderSnapshot(kFirstSnapshotVersion, s);
}

TEST(SnapshotFormat, RoundTripsAndRefusesEveryDamage) {
  const Bytes good = EncodeSnapshot(Sample());
  Snapshot back;
  ASSERT_TRUE(DecodeSnapshot(good, 'C', back));
  EXPECT_EQ(0x1234, back.state);
  EXPECT_EQ(Sample().files, back.files);
  // Bytes 0..7 are the magic, 8..9 version 3, 10..11 the state low byte first, and 12..15 the
  // entry count 3.
  EXPECT_EQ(std::string("RVXCHKSN\3\0\x34\x12\3\0\0\0\x08", 17),
            std::string(good.begin(), good.begin() + 17));

  struct Case {
    const char* what;
    std::function<Bytes()> bytes;
    char drive;
  };
  // Each case changes the sample and then encodes it properly. The check value therefore fits, and
  // only the rule under test is broken.
  const auto encoded = [](std::function<void(Snapshot&)> change) {
    return [change] {
      Snapshot s = Sample();
      change(s);
      return EncodeSnapshot(s);
    };
  };
  const std::vector<Case> cases = {
      {"empty", [] { return Bytes{}; }, 'C'},
      {"cut short", [&] { return Bytes(good.begin(), good.end() - 1); }, 'C'},
      {"one bit flipped",
       [&] {
         Bytes b = good;
         // A flipped bit inside the body no longer agrees with the check value at the end.
         b[30] ^= 0x10;
         return b;
       },
       'C'},
      {"another drive's", [&] { return good; }, 'D'},
      {"names out of order", encoded([](Snapshot& s) { std::swap(s.files[0], s.files[1]); }), 'C'},
      {"a name twice", encoded([](Snapshot& s) { s.files[1] = s.files[0]; }), 'C'},
      {"a name without drive", encoded([](Snapshot& s) { s.files[0].name = "A.COM"; }), 'C'},
      {"a name of 101 characters", encoded([](Snapshot& s) { s.files[1].name += "Y"; }), 'C'},
      {"a name with a zero",
       encoded([](Snapshot& s) { s.files[0].name = std::string("C:\\A\0B", 6); }), 'C'},
      {"a version to come",
       [&] {
         Bytes b = good;
         b[8] = 4;
         return b;
       },
       'C'},
      {"an unknown digest kind",
       [&] {
         Bytes b = good;
         b[16 + 1 + 8 + 8] = 3;  // the first entry's kind
         return b;
       },
       'C'},
      {"second format, a flag to come",
       [] {
         Snapshot s = Sample();
         s.files.pop_back();
         Bytes b = testing::EncodeOlderSnapshot(kSecondSnapshotVersion, s);
         b[16 + 1 + 8 + 8] = 2;
         return b;
       },
       'C'},
      {"first format, one bit flipped",
       [] {
         Bytes b = FirstFormat(1, {{"C:\\A.COM", 5}});
         b[20] ^= 1;
         return b;
       },
       'C'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Snapshot out;
    // A refused decode must clear the output to state 0 and no files. Setting 9 first shows that
    // the state is reset and not merely left alone.
    out.state = 9;
    EXPECT_FALSE(DecodeSnapshot(c.bytes(), c.drive, out));
    EXPECT_EQ(0, out.state);
    EXPECT_TRUE(out.files.empty());
  }
}

TEST(SnapshotFormat, HugeCountIsRefusedBeforeAnythingIsReserved) {
  const Bytes empty = EncodeSnapshot(Snapshot{});
  // The count (bytes 12..15) says four thousand million entries, under a
  // check value that fits.
  Bytes forged(empty.begin(), empty.end() - 32);
  forged[12] = forged[13] = forged[14] = forged[15] = 0xFF;
  // The check value is DigestOf over all preceding bytes. It is recomputed here so the forged
  // count is the only fault left for the decoder to find.
  const Digest check = DigestOf(forged.data(), forged.size());
  forged.insert(forged.end(), check.begin(), check.end());
  Snapshot out;
  EXPECT_FALSE(DecodeSnapshot(forged, 'C', out));
}

// An older format's entries keep the kind of digest they were made with,
// so that the next run can read each such file once more to carry it over.
TEST(SnapshotFormat, OlderFormatsAreReadWithTheirDigestKinds) {
  Snapshot s;
  ASSERT_TRUE(DecodeSnapshot(FirstFormat(7, {{"C:\\A.COM", 0x0102030405060708ull}}), 'C', s));
  EXPECT_EQ(7, s.state);
  ASSERT_EQ(1u, s.files.size());
  EXPECT_EQ(DigestKind::kFnv1a64, s.files[0].kind);
  EXPECT_EQ(FnvDigest(0x0102030405060708ull), s.files[0].digest);
  // FnvDigest stores the 64-bit value low byte first, so the digest starts with 8.
  EXPECT_EQ(8, s.files[0].digest[0]);
  // The first format kept no file identity.
  EXPECT_FALSE(s.files[0].id.Known());

  // The second format: SHA-256, or a first-format digest it had carried.
  Snapshot second = Sample();
  second.files[0].kind = DigestKind::kSha256;
  const Bytes bytes = testing::EncodeOlderSnapshot(kSecondSnapshotVersion, second);
  // Version 2 is the little-endian word at bytes 8 and 9.
  EXPECT_EQ(std::string("RVXCHKSN\2\0", 10), std::string(bytes.begin(), bytes.begin() + 10));
  ASSERT_TRUE(DecodeSnapshot(bytes, 'C', s));
  EXPECT_EQ(second.files, s.files);
  // Written again, it is the present format with the kinds kept.
  Snapshot again;
  ASSERT_TRUE(DecodeSnapshot(EncodeSnapshot(s), 'C', again));
  EXPECT_EQ(second.files, again.files);
}

// The digest is wired to the right library, whatever the processor's
// vector code: the official vectors of each kind, fed in uneven pieces.
TEST(ContentDigest, GivesEachKindsKnownDigests) {
  // BLAKE3's test input: the bytes 0, 1, ..., 250 over and over.
  Bytes pattern(102400);
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i % 251);
  const std::string abc = "abc";
  const auto* abcBytes = reinterpret_cast<const uint8_t*>(abc.data());
  const struct {
    const char* what;
    DigestKind kind;
    const uint8_t* data;
    std::size_t size;
    const char* hex;
  } cases[] = {
      {"BLAKE3, empty", DigestKind::kBlake3, pattern.data(), 0,
       "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
      {"BLAKE3, 1025 bytes", DigestKind::kBlake3, pattern.data(), 1025,
       "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
      {"BLAKE3, 102400 bytes", DigestKind::kBlake3, pattern.data(), pattern.size(),
       "bc3e3d41a1146b069abffad3c0d44860cf664390afce4d9661f7902e7943e085"},
      {"SHA-256, abc", DigestKind::kSha256, abcBytes, 3,
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"FNV-1a 64, abc", DigestKind::kFnv1a64, abcBytes, 3,
       "4b57410519a21fe7000000000000000000000000000000000000000000000000"},
  };
  const auto hex = [](const Digest& d) {
    std::string out;
    for (uint8_t b : d) {
      out += "0123456789abcdef"[b >> 4];
      out += "0123456789abcdef"[b & 15];
    }
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The FNV-1a 64 value fills the first 8 of the 32 digest bytes and the rest stay zero, as its
    // expected hex shows.
    EXPECT_EQ(c.hex, hex(DigestOf(c.data, c.size, c.kind)));
    ContentDigest d(c.kind);
    // Pieces grow as 1, 4, 13, 40, 121, so they start at offsets 0, 1, 5, 18, 58. The last piece
    // is cut to what remains.
    for (std::size_t at = 0, piece = 1; at < c.size; at += piece, piece = piece * 3 + 1)
      d.Add(c.data + at, std::min(piece, c.size - at));
    EXPECT_EQ(c.hex, hex(d.Finish()));
    if (c.kind == DigestKind::kBlake3) {
      // DigestOf with no kind must give BLAKE3.
      EXPECT_EQ(c.hex, hex(DigestOf(c.data, c.size)));
    }
  }
}

// Kinds A, D and U become item records with the two fields before size set to 1 and 2. Any other
// letter becomes a bare command record.
Bytes Record(char kind, const std::string& name = "", uint32_t size = 0) {
  Bytes b;
  if (kind == 'A' || kind == 'D' || kind == 'U')
    PutItem(b, Item{kind, 1, 2, size, name});
  else
    PutCommand(b, kind);
  return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Twelve bytes: base state 1 with carried bytes 0A..0D, then current state 2 with four more bytes,
// as ParseTransfer reads them back.
const Bytes kHeader = {1, 0, 0xA, 0xB, 0xC, 0xD, 2, 0, 0xE, 0xF, 0x10, 0x11};

TEST(TransferParse, KeepsChangesAndCutsRequests) {
  const Bytes batch =
      Join({Record('B'), Record('A', "C:\\X.COM", 3), Record('D', "C:\\Y"), Record('E')});
  const Bytes request = Join({Record('R'), Record('U', "C:\\Z.EXE"), Record('E')});
  ExistingTransfer t;
  // The records are split in two. Z and the B batches go to changes, the R lists go to requests,
  // and hadRequests is set.
  ASSERT_TRUE(ParseTransfer(Join({kHeader, Record('Z'), batch, batch, request, request}), t));
  EXPECT_EQ(1, t.base.state);
  EXPECT_EQ((std::array<uint8_t, 4>{0xA, 0xB, 0xC, 0xD}), t.base.carried);
  EXPECT_EQ(2, t.current.state);
  EXPECT_TRUE(t.hadRequests);
  EXPECT_EQ(Join({Record('Z'), batch, batch}), t.changes);
  EXPECT_EQ(Join({request, request}), t.requests);
  // Names come out in file order, with duplicates kept.
  EXPECT_EQ((std::vector<std::string>{"C:\\Z.EXE", "C:\\Z.EXE"}), RequestedNames(t.requests));

  // A bare header is a valid file with no records and no requests.
  ASSERT_TRUE(ParseTransfer(kHeader, t));
  EXPECT_FALSE(t.hadRequests);
  EXPECT_TRUE(t.changes.empty());
}

TEST(TransferParse, RefusesWhatTheCureModuleWouldNotRead) {
  Bytes badCommand = Record('B');
  // A nonzero byte 3 in a command record is refused.
  badCommand[3] = 1;
  // Laid out by hand as kind A, eight zero bytes, 101 characters and a closing zero: one past the
  // 100 the parser takes.
  Bytes longName = {'A', 0, 0, 0, 0, 0, 0, 0, 0};
  PutText(longName, std::string(101, 'N'));
  PutU8(longName, 0);
  // The order rules: Z only before any batch, batches only before any request, every list closed
  // by E, and items only inside a list.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"11 bytes", Bytes(kHeader.begin(), kHeader.end() - 1)},
      {"unknown command", Join({kHeader, Record('Q')})},
      {"lower-case command", Join({kHeader, Record('b'), Record('E')})},
      {"command with a date", Join({kHeader, badCommand, Record('E')})},
      {"Z after a batch", Join({kHeader, Record('B'), Record('E'), Record('Z')})},
      {"batch after a request",
       Join({kHeader, Record('R'), Record('E'), Record('B'), Record('E')})},
      {"list without its end", Join({kHeader, Record('B'), Record('A', "C:\\X")})},
      {"item kind E with a name", Join({kHeader, Record('B'), Record('A', "C:\\X"),
                                        Bytes{'E', 0, 0, 0, 0, 0, 0, 0, 0, 'X', 0}})},
      {"name of 101 characters", Join({kHeader, Record('B'), longName, Record('E')})},
      {"item outside a list", Join({kHeader, Record('A', "C:\\X")})},
      {"record cut short", Join({kHeader, Bytes{'B', 0, 0}})},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    ExistingTransfer t;
    EXPECT_FALSE(ParseTransfer(bytes, t));
  }
}

TEST(SideFile, KeysTooLongAreLeftOutAndValuesCut) {
  const std::string key99 = "C:\\" + std::string(96, 'K');
  // Keys over 99 characters are dropped with their values. Values are cut to 260 characters, and
  // an empty value still gets its line. The file starts with a fixed first line, and every line
  // ends in CR LF.
  const Bytes b = EncodeSideFile({{"C:\\A.COM", "shown"},
                                  {key99 + "L", "dropped"},
                                  {key99, std::string(300, 'V')},
                                  {"C:\\E.COM", ""}});
  const std::string expected = "Ravex to Cure tmp file v1\r\nC:\\A.COM\r\nshown\r\n" + key99 +
                               "\r\n" + std::string(260, 'V') + "\r\nC:\\E.COM\r\n\r\n";
  EXPECT_EQ(expected, std::string(b.begin(), b.end()));
}

}  // namespace
}  // namespace ravex::checker
