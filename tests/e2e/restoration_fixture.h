// A disk for restoration mode: programs listed by the checker and taken into
// the CureTable by a normal run, then infected; the checker's --cure run
// leaves the restoration request and its side file, and the cure module is
// started from a write-protected boot floppy A:.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "normal_mode_fixture.h"

namespace ravex::testing {

inline const std::string kTextAllRestored = "Все файлы восстановлены!";
inline const std::string kTextSomeLeft = "Остались невосстановленные файлы.";
inline const std::string kTextNoRequest = "Ни на одном диске не обнаpужен запpос";

class RestorationDisk : public CheckerDisk {
 public:
  RestorationDisk() {
    const std::filesystem::path a = run().Mount('A', true);
    WriteHostFile(a / "RAVEXCM.EXE", TransferBytes{'M', 'Z'});
    run().Env("RAVEX_BOOT_DRIVE", "A");
    run().Env("RAVEX_PROGRAM_PATH", "A:\\RAVEXCM.EXE");
  }

  // A COM program that starts with a near jump, its bytes set by seed.
  void WriteCom(const std::string& name, uint8_t seed, std::size_t length) {
    WriteProgram(name, seed, length);
  }

  // A small EXE with a 64-byte header and an entry point at the load image.
  void WriteExe(const std::string& name, uint8_t seed, std::size_t length) {
    TransferBytes b(length);
    for (std::size_t i = 0; i < length; ++i) b[i] = static_cast<uint8_t>(i * 7 + seed);
    Put16(b, 0x00, 0x5A4D);
    Put16(b, 0x02, static_cast<uint16_t>(length % 512));
    Put16(b, 0x04, static_cast<uint16_t>((length + 511) / 512));
    Put16(b, 0x06, 0);
    Put16(b, 0x08, 4);  // header paragraphs
    Put16(b, 0x0A, 0);
    Put16(b, 0x0C, 0xFFFF);
    Put16(b, 0x0E, 0);
    Put16(b, 0x10, 0x100);
    Put16(b, 0x12, 0);
    Put16(b, 0x14, 0x10);  // IP
    Put16(b, 0x16, 0);     // CS
    Put16(b, 0x18, 0x1E);
    Put16(b, 0x1A, 0);
    WriteHostFile(dir() / name, b);
  }

  // A COM virus: appended body, the first three bytes turned into a jump to
  // it, and the original three bytes kept at its end.
  void InfectCom(const std::string& name) {
    TransferBytes b = ReadHostFile(dir() / name);
    const std::size_t n = b.size();
    const TransferBytes start(b.begin(), b.begin() + 3);
    b[0] = 0xE9;
    Put16(b, 1, static_cast<uint16_t>(n - 3));
    b.insert(b.end(), 200, 0x90);
    b.insert(b.end(), start.begin(), start.end());
    WriteHostFile(dir() / name, b);
  }

  // An EXE virus: appended body, the image sizes grown and the entry moved.
  void InfectExe(const std::string& name) {
    TransferBytes b = ReadHostFile(dir() / name);
    b.insert(b.end(), 300, 0xCC);
    Put16(b, 0x02, static_cast<uint16_t>(b.size() % 512));
    Put16(b, 0x04, static_cast<uint16_t>((b.size() + 511) / 512));
    Put16(b, 0x14, 0x200);
    WriteHostFile(dir() / name, b);
  }

  // The table from a first listing, then the request after the changes.
  void TakeIntoTable() {
    ASSERT_EQ(0, Check().status);
    ASSERT_EQ(0, Run("").status);
  }
  void AskForRestoration() {
    const RunResult r = Check({"--cure", "C:"});
    ASSERT_EQ(0, r.status) << r.err;
  }

  // The write test of the protected floppy asks nothing: the first keys
  // are the restoration's own.
  RunResult Restore(const std::string& keys) { return Run(keys, {"/R", "/C"}); }

  bool Exists(const std::string& name) const { return std::filesystem::exists(dir() / name); }
  TransferBytes Bytes(const std::string& name) const { return ReadHostFile(dir() / name); }

 private:
  static void Put16(TransferBytes& b, std::size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  }
};

}  // namespace ravex::testing
