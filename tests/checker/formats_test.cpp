// The checker's snapshot and its reading of an earlier TransferFile: both
// come from the disk and may be damaged, so every way of being wrong is
// refused without reading past the end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "digest.h"
#include "snapshot.h"
#include "transfer_out.h"

namespace ravex::checker {
namespace {

Snapshot Sample() {
  Snapshot s;
  s.state = 0x1234;
  FileEntry a{"C:\\A.COM", 5, 0x1111, 0x2222, DigestOf(nullptr, 0)};
  a.id = {5, -7, 1700000000123456789, 0x1122334455667788ull, 0x99};
  FileEntry b{"C:\\DIR\\" + std::string(93, 'X'), 0xFFFFFFFF, 1, 2, LegacyDigest(3)};
  b.legacy = true;
  s.files = {a, b};
  return s;
}

// The first format, as its writer made it: FNV-1a 64 digests and check value.
Bytes FirstFormat(uint16_t state, const std::vector<std::pair<std::string, uint64_t>>& files) {
  Bytes out;
  PutText(out, "RVXCHKSN");
  PutU16(out, 1);
  PutU16(out, state);
  PutU32(out, static_cast<uint32_t>(files.size()));
  for (const auto& [name, digest] : files) {
    PutU8(out, static_cast<uint8_t>(name.size()));
    PutText(out, name);
    PutU32(out, 4);
    PutU16(out, 0x1000);
    PutU16(out, 0x5821);
    PutU64(out, digest);
  }
  PutU64(out, LegacyDigestAdd(kLegacyDigestStart, out.data(), out.size()));
  return out;
}

TEST(SnapshotFormat, RoundTripsAndRefusesEveryDamage) {
  const Bytes good = EncodeSnapshot(Sample());
  Snapshot back;
  ASSERT_TRUE(DecodeSnapshot(good, 'C', back));
  EXPECT_EQ(0x1234, back.state);
  EXPECT_EQ(Sample().files, back.files);
  EXPECT_EQ(std::string("RVXCHKSN\2\0\x34\x12\2\0\0\0\x08", 17),
            std::string(good.begin(), good.begin() + 17));

  struct Case {
    const char* what;
    std::function<Bytes()> bytes;
    char drive;
  };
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
         b[8] = 3;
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
  const Digest check = DigestOf(forged.data(), forged.size());
  forged.insert(forged.end(), check.begin(), check.end());
  Snapshot out;
  EXPECT_FALSE(DecodeSnapshot(forged, 'C', out));
}

TEST(SnapshotFormat, FirstFormatIsReadWithItsDigestsMarked) {
  Snapshot s;
  ASSERT_TRUE(DecodeSnapshot(FirstFormat(7, {{"C:\\A.COM", 0x0102030405060708ull}}), 'C', s));
  EXPECT_EQ(7, s.state);
  ASSERT_EQ(1u, s.files.size());
  EXPECT_TRUE(s.files[0].legacy);
  EXPECT_EQ(LegacyDigest(0x0102030405060708ull), s.files[0].digest);
  EXPECT_EQ(8, s.files[0].digest[0]);
  EXPECT_FALSE(s.files[0].id.Known());
}

TEST(ContentDigest, IsSha256) {
  // FIPS 180-2's "abc", in two pieces.
  ContentDigest d;
  d.Add(reinterpret_cast<const uint8_t*>("a"), 1);
  d.Add(reinterpret_cast<const uint8_t*>("bc"), 2);
  const Digest got = d.Finish();
  const Digest want = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                       0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                       0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
  EXPECT_EQ(want, got);
}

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

const Bytes kHeader = {1, 0, 0xA, 0xB, 0xC, 0xD, 2, 0, 0xE, 0xF, 0x10, 0x11};

TEST(TransferParse, KeepsChangesAndCutsRequests) {
  const Bytes batch =
      Join({Record('B'), Record('A', "C:\\X.COM", 3), Record('D', "C:\\Y"), Record('E')});
  const Bytes request = Join({Record('R'), Record('U', "C:\\Z.EXE"), Record('E')});
  ExistingTransfer t;
  ASSERT_TRUE(ParseTransfer(Join({kHeader, Record('Z'), batch, batch, request, request}), t));
  EXPECT_EQ(1, t.base.state);
  EXPECT_EQ((std::array<uint8_t, 4>{0xA, 0xB, 0xC, 0xD}), t.base.carried);
  EXPECT_EQ(2, t.current.state);
  EXPECT_TRUE(t.hadRequests);
  EXPECT_EQ(Join({Record('Z'), batch, batch}), t.changes);
  EXPECT_EQ(Join({request, request}), t.requests);
  EXPECT_EQ((std::vector<std::string>{"C:\\Z.EXE", "C:\\Z.EXE"}), RequestedNames(t.requests));

  ASSERT_TRUE(ParseTransfer(kHeader, t));
  EXPECT_FALSE(t.hadRequests);
  EXPECT_TRUE(t.changes.empty());
}

TEST(TransferParse, RefusesWhatTheCureModuleWouldNotRead) {
  Bytes badCommand = Record('B');
  badCommand[3] = 1;
  Bytes longName = {'A', 0, 0, 0, 0, 0, 0, 0, 0};
  PutText(longName, std::string(101, 'N'));
  PutU8(longName, 0);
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
