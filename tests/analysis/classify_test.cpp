/*
 * Tests that pin down how names and contents are sorted into kinds. ClassifyByExtension
 * upper-cases the name, checks the built-in extensions and then the settings record's extension
 * slots. MatchExtensionSlots compares with '?' wildcards. SplitPath cuts a path into drive,
 * directory, name and extension. ClassifyFile adds the EXE bit when the file's head holds a valid
 * program. Fixture tests run on a TestMachine whose drive C: is a host directory, and record each
 * message id the runtime would show instead of displaying it.
 */
#include "analysis/classify.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "analysis/split_path.h"
#include "platform/testing/test_machine.h"

namespace ravex::analysis {
namespace {

using platform::testing::DosOp;
using platform::testing::TestMachine;
using support::SettingsRecord;

// Each extension slot is four bytes from offset 13, so slot 5 is bytes 33..36. The slot is zeroed
// first so a shorter text stays zero-ended, while a four-character text fills it with no zero
// left.
SettingsRecord WithSlots(std::initializer_list<std::pair<int, const char*>> slots) {
  SettingsRecord r = support::BuiltInSettingsRecord();
  for (auto [slot, text] : slots) {
    for (std::size_t i = 0; i < 4; ++i) r[13 + 4 * slot + i] = 0;
    for (std::size_t i = 0; text[i]; ++i) r[13 + 4 * slot + i] = static_cast<uint8_t>(text[i]);
  }
  return r;
}

TEST(ClassifyByExtension, Table) {
  const SettingsRecord builtIn = support::BuiltInSettingsRecord();
  struct Case {
    const char* name;
    uint16_t kind;
  } cases[] = {
      {"C:\\DOS\\EDIT.COM", kKindCom},
      {"C:\\DOS\\edit.com", kKindCom},
      {"C:\\X.EXE", kKindExe},
      {"C:\\AUTOEXEC.BAT", kKindBat},
      {"C:\\IO.SYS", kKindSys},
      {"C:\\A.XTP", kKindXtp},
      {"C:\\WORK\\TOOL.PRG", kKindSlot},
      {"C:\\WORK\\TOOL.PR", kKindSlot},  // a prefix of slot 5
      {"C:\\WORK\\TOOL.P", kKindSlot},
      {"C:\\WORK\\TOOL.386", kKindSlot},
      {"C:\\WORK\\TOOL.dll", kKindSlot},
      {"C:\\WORK\\TOOL.PGM", kKindSlot},
      {"C:\\WORK\\TOOL.PRGX", 0},  // longer than every slot
      {"C:\\WORK\\TOOL.CO", 0},    // slots 0..4 are never consulted
      {"C:\\WORK\\TOOL.COMX", 0},
      {"C:\\WORK\\README", 0},
      {"C:\\WORK.D\\README", 0},  // extension D\README
      {"C:\\WORK\\TOOL.", 0},
      {".COM", 0},  // a dot in the first position does not count
      {"X.COM", kKindCom},
      {"", 0},
  };
  for (const auto& c : cases) {
    // A fresh copy each time, because the call rewrites the name it is given.
    std::string name = c.name;
    // The upper-casing happens before the comparison, which is why edit.com and TOOL.dll still
    // match.
    EXPECT_EQ(c.kind, ClassifyByExtension(builtIn, name)) << c.name;
  }
  std::string lower = "c:\\dos\\edit.com";
  ClassifyByExtension(builtIn, lower);
  EXPECT_EQ("C:\\DOS\\EDIT.COM", lower);  // the caller's name changes
}

TEST(MatchExtensionSlots, WildcardsAndSlotRange) {
  // Slot 16 is filled to show that slots that high are consulted. Slots 6 to 9 are emptied so only
  // the two patterns decide. '?' matches any one character, and an extension shorter than the
  // pattern still matches: EX, E and even the empty string do.
  const SettingsRecord r = WithSlots({{5, "EX?"}, {6, ""}, {7, ""}, {8, ""}, {9, ""}, {16, "A?C"}});
  struct Case {
    const char* ext;
    int16_t match;
  } cases[] = {
      {"EXA", 1}, {"EX1", 1}, {"EX", 1},  {"E", 1}, {"EXAB", 0}, {"EY", 0},
      {"ABC", 1}, {"AZC", 1}, {"ABD", 0}, {"", 1},  {"PRG", 0},  {"COM", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.match, MatchExtensionSlots(r, c.ext)) << c.ext;

  std::string name = "C:\\WORK\\TOOL.EXQ";
  // The name path reaches the same slots: EXQ fits EX?, so the file gets the slot kind.
  EXPECT_EQ(kKindSlot, ClassifyByExtension(r, name));

  // A foreign record may fill a slot without its zero: the slot still ends
  // with its own fourth byte.
  SettingsRecord full = WithSlots({{5, "ABC"}});
  full[13 + 4 * 5 + 3] = 'D';
  full[13 + 4 * 6] = 'E';
  // ABCD fills the whole slot and matches. ABCDE fails because the comparison ends at the slot's
  // fourth byte instead of running on into slot 6's E.
  EXPECT_EQ(1, MatchExtensionSlots(full, "ABCD"));
  EXPECT_EQ(0, MatchExtensionSlots(full, "ABCDE"));

  const SettingsRecord empty = WithSlots({{5, ""}, {6, ""}, {7, ""}, {8, ""}, {9, ""}});
  EXPECT_EQ(0, MatchExtensionSlots(empty, "PRG"));
  // With every consulted slot empty, only an empty extension matches.
  EXPECT_EQ(1, MatchExtensionSlots(empty, ""));
}

// Leading spaces are skipped. The name is cut to eight characters and the extension to three. The
// extension begins at the first dot of the last component, so C.D.E has extension D.E while a dot
// in a directory does not count. A trailing backslash is dropped except for the root. A colon
// counts only at position two, so AB: still gives drive A.
TEST(SplitPath, Table) {
  struct Case {
    const char* path;
    PathParts parts;
  } cases[] = {
      {"C:\\DOS\\COMMAND.COM", {"C", "\\DOS", "COMMAND", "COM"}},
      {"LONGFILENAME.EXTENSION", {"", "", "LONGFILE", "EXT"}},
      {"C:\\IO.SYS", {"C", "\\", "IO", "SYS"}},
      {"  C:\\A\\B\\C.D.E", {"C", "\\A\\B", "C", "D.E"}},
      {"C:", {"C", "", "", ""}},
      {"C:NAME", {"C", "", "NAME", ""}},
      {"\\DIR\\", {"", "\\DIR", "", ""}},
      {"\\", {"", "\\", "", ""}},
      {"DIR\\X:Y\\F.C", {"", "DIR\\X:Y", "F", "C"}},
      {"AB:F.COM", {"A", "", "F", "COM"}},
      {"   ", {"", "", "", ""}},
      {"", {"", "", "", ""}},
      {"C:\\DIR.EXT\\FILE", {"C", "\\DIR.EXT", "FILE", ""}},
  };
  for (const auto& c : cases) {
    const PathParts p = SplitPath(c.path);
    EXPECT_EQ(c.parts.drive, p.drive) << c.path;
    EXPECT_EQ(c.parts.directory, p.directory) << c.path;
    EXPECT_EQ(c.parts.name, p.name) << c.path;
    EXPECT_EQ(c.parts.extension, p.extension) << c.path;
  }
}

TEST(IsBatchFile, ExactUpperCaseOnly) {
  EXPECT_EQ(1, IsBatchFile("C:\\AUTOEXEC.BAT"));
  // The comparison is case-sensitive and the name is not upper-cased first, unlike
  // ClassifyByExtension.
  EXPECT_EQ(0, IsBatchFile("C:\\AUTOEXEC.bat"));
  // The split keeps three characters of an extension, and those are compared.
  EXPECT_EQ(1, IsBatchFile("C:\\AUTOEXEC.BATX"));
  // Here BAT is the name part and the extension is empty, so nothing matches.
  EXPECT_EQ(0, IsBatchFile("C:\\BAT"));
}

class ClassifyFileTest : public ::testing::Test {
 protected:
  ClassifyFileTest() : rt(tm.machine()) {
    // Each message is recorded in shown and answered with 1, so tests can check which ids came up.
    rt.showMessage = [this](int16_t id) {
      shown.push_back(id);
      return int16_t{1};
    };
  }
  void Write(const std::string& hostName, const std::vector<uint8_t>& bytes) {
    std::ofstream(tm.HostDir('C') / hostName, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // The header word at 20..23 (CS:IP) is zero, so the entry lies at offset 32, inside even a
  // 100-byte file. That lets the content check accept it while the image end is capped at the file
  // length.
  static std::vector<uint8_t> ValidExe(std::size_t length) {
    std::vector<uint8_t> f(length, 0x90);
    f[0] = 'M';
    f[1] = 'Z';
    f[4] = 4;  // 2048 bytes of image
    f[8] = 2;  // 32-byte header
    for (std::size_t i = 2; i < 32; ++i)
      if (i != 4 && i != 8) f[i] = 0;
    return f;
  }

  TestMachine tm;
  support::Runtime rt;
  std::vector<int16_t> shown;
};

TEST_F(ClassifyFileTest, ContentAddsExeBit) {
  Write("X.BIN", ValidExe(100));
  Write("Y.COM", ValidExe(100));
  auto shortExe = ValidExe(100);
  // 31 bytes is one short of the 32-byte head the check reads, so this file gets no kind although
  // it starts with MZ.
  shortExe.resize(31);
  Write("SHORT.BIN", shortExe);
  Write("EMPTY.BIN", {});
  Write("PLAIN.BIN", std::vector<uint8_t>(100, 'A'));

  std::string x = "C:\\X.BIN", y = "c:\\y.com", s = "C:\\SHORT.BIN", e = "C:\\EMPTY.BIN",
              p = "C:\\PLAIN.BIN", missing = "C:\\MISSING.COM";
  EXPECT_EQ(kKindExe, ClassifyFile(rt, x));
  // Kinds are bits: y.com keeps COM from its name and gains EXE from its content.
  EXPECT_EQ(kKindCom | kKindExe, ClassifyFile(rt, y));
  EXPECT_EQ(0, ClassifyFile(rt, s));
  EXPECT_EQ(0, ClassifyFile(rt, e));
  EXPECT_EQ(0, ClassifyFile(rt, p));
  // A file that cannot be opened is classified by name alone and shows no message.
  EXPECT_EQ(kKindCom, ClassifyFile(rt, missing));
  EXPECT_TRUE(shown.empty());
  // Six opens were tried and one failed (MISSING.COM), so the five that opened were each closed.
  EXPECT_EQ(tm.faults().Calls(DosOp::kOpen) - 1, tm.faults().Calls(DosOp::kClose));
}

TEST_F(ClassifyFileTest, ReadFailureFallsBackToTheName) {
  Write("X.COM", ValidExe(100));
  std::string name = "C:\\X.COM";
  tm.faults().Fail(DosOp::kRead, platform::kErrReadFault);
  EXPECT_EQ(kKindCom, ClassifyFile(rt, name));
  // A read fault shows message 208 once and leaves only the name's kind. The file is still closed,
  // so opens and closes balance.
  EXPECT_EQ(std::vector<int16_t>{208}, shown);
  EXPECT_EQ(tm.faults().Calls(DosOp::kOpen), tm.faults().Calls(DosOp::kClose));
}

TEST_F(ClassifyFileTest, QualifiesForTable) {
  Write("X.BIN", ValidExe(100));
  Write("DATA.TXT", std::vector<uint8_t>(100, 'A'));
  std::string exe = "C:\\X.BIN", text = "C:\\DATA.TXT", prg = "C:\\MISSING.PRG";
  EXPECT_EQ(1, QualifiesForTable(rt, exe));
  EXPECT_EQ(0, QualifiesForTable(rt, text));
  // MISSING.PRG qualifies by its extension slot alone, without any file to open.
  EXPECT_EQ(1, QualifiesForTable(rt, prg));

  // With the content check off every name qualifies, and no file is opened.
  rt.settings.contentCheck = 0;
  const int opens = tm.faults().Calls(DosOp::kOpen);
  EXPECT_EQ(1, QualifiesForTable(rt, text));
  EXPECT_EQ(opens, tm.faults().Calls(DosOp::kOpen));
}

}  // namespace
}  // namespace ravex::analysis
