/*
 * Tests how LoadSettings chooses the settings record. The built-in record stays in force unless a
 * 2048-byte file in the program's directory, or in the typed work directory, unscrambles to a
 * record with a nonzero first byte and a matching checksum. Each fixture builds a TestMachine with
 * drives C: and A: and the program in A:\CURE, writes a file with the helpers, calls LoadSettings
 * and inspects rt.settings. Any message the runtime would show is collected in shown. The format
 * test checks ScrambleSettings, SettingsChecksum and ChecksumBytes against worked values.
 */
#include "driver/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/classify.h"
#include "helpers/settings_writer.h"
#include "platform/cp866.h"
#include "platform/testing/test_machine.h"

namespace ravex::driver {
namespace {

using platform::testing::TestMachine;
using platform::testing::TestMachineOptions;
using test_helpers::MakeSettingsRecord;
using test_helpers::ScrambledSettings;
using test_helpers::SealSettingsRecord;
using test_helpers::SettingsBytes;
using test_helpers::StandardSlots;
using test_helpers::WriteSettingsFile;

// Sealing comes before scrambling, so the checksum covers the plain record and the file holds it
// scrambled, which is the only form the loader takes.
std::vector<uint8_t> ValidFile(uint16_t contentCheck, uint16_t keepExeHeader,
                               std::vector<std::string> slots = StandardSlots()) {
  SettingsBytes r = MakeSettingsRecord(contentCheck, keepExeHeader, slots);
  SealSettingsRecord(r);
  return ScrambledSettings(r);
}

class SettingsTest : public ::testing::Test {
 protected:
  // Each message id is recorded and answered with 1, so a test can see whether loading reported
  // anything without running a dialog.
  SettingsTest() : tm(Options()), rt(tm.machine()) {
    rt.showMessage = [this](int16_t id) {
      shown.push_back(id);
      return int16_t{1};
    };
  }
  static TestMachineOptions Options() {
    TestMachineOptions o;
    o.drives = {{'C', "", false}, {'A', "", false}};
    o.programPath = "A:\\CURE\\RAVEXCM.EXE";
    return o;
  }
  // Returns the host side of A:\CURE, the program's own directory from Options, creating it first
  // so a settings file can be written there.
  std::filesystem::path ProgramDir() {
    std::filesystem::create_directories(tm.HostDir('A') / "CURE");
    return tm.HostDir('A') / "CURE";
  }
  // The extension slot text as the record in force holds it.
  std::string Slot(int slot) const {
    // Slot n takes 4 bytes from offset 13 + 4n and ends early at a zero byte. For example, slot 1
    // is bytes 17 to 20, which give "EXE".
    std::string s;
    for (int i = 0; i < 4 && rt.settings.record[13 + 4 * slot + i]; ++i)
      s += static_cast<char>(rt.settings.record[13 + 4 * slot + i]);
    return s;
  }
  void ExpectBuiltIn() {
    EXPECT_EQ(support::BuiltInSettingsRecord(), rt.settings.record);
    EXPECT_EQ(1, rt.settings.contentCheck);
    EXPECT_EQ(1, rt.settings.keepExeHeader);
  }

  TestMachine tm;
  support::Runtime rt;
  RunOptions options;
  std::vector<int16_t> shown;
};

TEST_F(SettingsTest, NoFileKeepsTheBuiltInRecord) {
  LoadSettings(rt, options);
  ExpectBuiltIn();
  const char* want[] = {"COM", "EXE", "SYS", "BAT", "XTP", "PRG", "386", "DRV", "DLL", "PGM"};
  // The built-in record fills slots 0 to 9 and leaves slots 10 to 16 empty.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(want[i], Slot(i));
  for (int i = 10; i < 17; ++i) EXPECT_EQ("", Slot(i));
  EXPECT_TRUE(shown.empty());
}

TEST_F(SettingsTest, ValidFileBesideTheProgramReplacesTheRecord) {
  auto slots = StandardSlots();
  slots[5] = "EX?";
  WriteSettingsFile(ProgramDir(), ValidFile(0, 0, slots));
  LoadSettings(rt, options);
  EXPECT_EQ(0, rt.settings.contentCheck);
  EXPECT_EQ(0, rt.settings.keepExeHeader);
  EXPECT_EQ("EX?", Slot(5));
  std::string name = "C:\\TOOL.EXQ";
  // The "?" in slot 5 matches any character, so TOOL.EXQ gets the slot kind. PRG, which slot 5
  // held before, now gives 0.
  EXPECT_EQ(analysis::kKindSlot, analysis::ClassifyByExtension(rt.settings.record, name));
  std::string prg = "C:\\TOOL.PRG";
  EXPECT_EQ(0, analysis::ClassifyByExtension(rt.settings.record, prg));
  EXPECT_TRUE(shown.empty());
}

TEST_F(SettingsTest, SwitchesAreWholeWords) {
  WriteSettingsFile(ProgramDir(), ValidFile(0x0100, 0xFFFF));
  LoadSettings(rt, options);
  // The switches are read as whole 16-bit words: 0x0100 has a zero low byte and still counts as
  // on, and 0xFFFF reads back as -1.
  EXPECT_EQ(0x0100, rt.settings.contentCheck);  // not 0: on
  EXPECT_EQ(-1, rt.settings.keepExeHeader);
}

TEST_F(SettingsTest, DamagedForeignAndShortFilesAreIgnored) {
  SettingsBytes good = MakeSettingsRecord(0, 0, StandardSlots());
  SealSettingsRecord(good);
  // Each case is a file the loader must refuse, leaving the built-in record in force. Bytes 0 to
  // 2045 are covered by the checksum, which is stored in bytes 2046 and 2047.
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"marker 00h with a correct checksum",
       [] {
         SettingsBytes r = MakeSettingsRecord(0, 0, StandardSlots());
         r[0] = 0;
         SealSettingsRecord(r);
         return ScrambledSettings(r);
       }()},
      {"one byte changed",
       [&] {
         auto f = ScrambledSettings(good);
         f[1500] ^= 0x40;
         return f;
       }()},
      {"last checked byte changed",
       [&] {
         auto f = ScrambledSettings(good);
         f[2045] ^= 0x01;
         return f;
       }()},
      {"checksum changed",
       [&] {
         auto f = ScrambledSettings(good);
         f[2047] ^= 0x01;
         return f;
       }()},
      {"not scrambled", std::vector<uint8_t>(good.begin(), good.end())},
      {"short",
       [&] {
         auto f = ScrambledSettings(good);
         f.resize(2047);
         return f;
       }()},
      {"empty", {}},
      {"all zero", std::vector<uint8_t>(2048, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSettingsFile(ProgramDir(), c.file);
    // The settings are cleared before each load, so the built-in record found afterwards was put
    // there by LoadSettings and was not left over from the previous case.
    rt.settings = support::Settings{};
    LoadSettings(rt, options);
    ExpectBuiltIn();
  }
  // The same file intact is taken; one longer than a record too, by its start.
  auto longer = ScrambledSettings(good);
  // Only the first 2048 bytes are read, so the padding after them does not matter.
  longer.resize(4096, 0x5A);
  WriteSettingsFile(ProgramDir(), longer);
  LoadSettings(rt, options);
  EXPECT_EQ(0, rt.settings.contentCheck);
  EXPECT_TRUE(shown.empty());
}

TEST_F(SettingsTest, WorkDirectoryIsUsedAsTyped) {
  std::filesystem::create_directories(tm.HostDir('C') / "CURE");
  WriteSettingsFile(tm.HostDir('C') / "CURE", ValidFile(0, 1));
  WriteSettingsFile(tm.HostDir('C'), ValidFile(1, 0), "CURE");
  options.workDirGiven = 1;

  options.workDir = "C:\\CURE\\";
  EXPECT_EQ(std::string("C:\\CURE\\") + std::string(kSettingsFileName),
            SettingsFilePath(rt, options));
  LoadSettings(rt, options);
  EXPECT_EQ(0, rt.settings.contentCheck);
  EXPECT_EQ(1, rt.settings.keepExeHeader);

  // Without the backslash the name is glued on: C:\CURE followed by the name.
  options.workDir = "C:\\CURE";
  LoadSettings(rt, options);
  EXPECT_EQ(1, rt.settings.contentCheck);
  EXPECT_EQ(0, rt.settings.keepExeHeader);
}

TEST_F(SettingsTest, FileLockedByAnotherProgramLeavesTheDefaults) {
  WriteSettingsFile(ProgramDir(), ValidFile(0, 0));
  int16_t writer = -1;
  // A handle opened with deny-all sharing makes the loader's own open fail. Once it is closed, the
  // same file loads.
  ASSERT_EQ(0,
            tm.machine().dos().Open("A:\\CURE\\" + std::string(kSettingsFileName),
                                    platform::kAccessReadWrite | platform::kShareDenyAll, writer));
  LoadSettings(rt, options);
  ExpectBuiltIn();
  tm.machine().dos().Close(writer);
  LoadSettings(rt, options);
  EXPECT_EQ(0, rt.settings.contentCheck);
}

TEST_F(SettingsTest, NoMemoryForTheBufferKeepsTheDefaults) {
  WriteSettingsFile(ProgramDir(), ValidFile(0, 0));
  // The heap limit is one byte short of the 2048-byte buffer. InUse of 0 afterwards shows that
  // nothing was left allocated.
  tm.machine().heap().SetLimit(2047);
  LoadSettings(rt, options);
  ExpectBuiltIn();
  EXPECT_EQ(0u, tm.machine().heap().InUse());
}

TEST(SettingsFormat, ScramblingAndChecksum) {
  // Scrambling zeros exposes the values mixed into each byte. Scrambling a second time restores
  // the zeros, so the scramble is its own inverse.
  std::vector<uint8_t> buf(2048, 0);
  ScrambleSettings(buf);
  EXPECT_EQ(0x00, buf[0]);
  EXPECT_EQ(0xFF, buf[1]);
  EXPECT_EQ(0xFE, buf[2]);
  EXPECT_EQ(0x00, buf[256]);
  EXPECT_EQ(0x01, buf[2047]);
  ScrambleSettings(buf);
  EXPECT_EQ(std::vector<uint8_t>(2048, 0), buf);

  // Against the writer's own computation, on records of varied content.
  for (uint16_t seed = 0; seed < 20; ++seed) {
    SettingsBytes r = MakeSettingsRecord(seed, static_cast<uint16_t>(~seed), StandardSlots());
    // Every (1 + seed)th byte from 81 to 2045 is overwritten, so the twenty records differ beyond
    // their header and slots.
    for (std::size_t i = 81; i < 2046; i += 1 + seed)
      r[i] = static_cast<uint8_t>(i * 7 + seed * 31);
    SealSettingsRecord(r);
    support::SettingsRecord mine;
    std::copy(r.begin(), r.end(), mine.begin());
    // The writer stores the checksum low byte first, at 2046, and high byte at 2047.
    EXPECT_EQ(r[2046] | r[2047] << 8, SettingsChecksum(mine)) << seed;
  }

  // Other lengths: an odd last byte starts the sum; fewer than 2 bytes give 0.
  const uint8_t bytes[] = {0x34, 0x12, 0x78};
  EXPECT_EQ(0, ChecksumBytes(std::span(bytes, 1)));
  // m = 2: t = 1234h ^ 1 = 1235h, added twice: 246Ah.
  EXPECT_EQ(0x246A, ChecksumBytes(std::span(bytes, 2)));
  EXPECT_EQ(0x246A + 0x78, ChecksumBytes(std::span(bytes, 3)));
  // The carry of the first add goes into the second.  Words FFFFh, FFFFh
  // with k = 2, 1: t0 = FFFDh gives FFFAh; t1 = FFFEh: FFFAh + FFFEh carries,
  // FFF8h + FFFEh + 1 = FFF7h.
  const uint8_t ones[] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(0xFFF7, ChecksumBytes(std::span(ones, 4)));
}

}  // namespace
}  // namespace ravex::driver
