// Disk images made by mkfs.fat and filled by mtools, mounted through the
// image backend; fsck.fat and mtools then check what the backend wrote.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dos_fixture.h"
#include "platform/image/image_dos.h"

namespace ravex::platform::image {

namespace fs = std::filesystem;
using host::TempDir;

struct CommandResult {
  int status = -1;
  std::string output;  // standard output and standard error together
};

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline CommandResult RunCommand(const std::string& command) {
  CommandResult r;
  // mtools refuses images whose geometry is not a real floppy's otherwise.
  const std::string full = "MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0 " + command + " 2>&1";
  FILE* p = ::popen(full.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

inline void MustRun(const std::string& command) {
  const CommandResult r = RunCommand(command);
  ASSERT_EQ(r.status, 0) << command << "\n" << r.output;
}

// The kinds of volume the tests make: mkfs.fat's size in KB and FAT bits.
struct ImageKind {
  const char* name;
  int kilobytes;
  int fatBits;  // 0: what mkfs.fat picks for the size
  const char* options = "";
};
inline constexpr ImageKind k360K{"360K", 360, 12};
inline constexpr ImageKind k1440K{"1.44M", 1440, 12};
inline constexpr ImageKind kFat16{"FAT16", 32 * 1024, 16};
inline constexpr ImageKind kFat32{"FAT32", 300 * 1024, 32};
// The smallest FAT32 volume (one-sector clusters), where a test repeats a lot.
inline constexpr ImageKind kSmallFat32{"small FAT32", 36 * 1024, 32, "-s 1"};

inline void MakeImage(const fs::path& file, const ImageKind& kind) {
  std::string cmd = "mkfs.fat -C";
  if (kind.fatBits) cmd += " -F " + std::to_string(kind.fatBits);
  cmd += std::string(" ") + kind.options;
  MustRun(cmd + " " + Quote(file.string()) + " " + std::to_string(kind.kilobytes));
}

// Copies a host file into the image at a DOS path such as "::/SUB/A.COM".
inline void PutFile(const fs::path& image, const std::string& dosPath, std::string_view content,
                    const fs::path& scratch) {
  const fs::path tmp = scratch / "put.tmp";
  host::WriteHostFile(tmp, content);
  MustRun("mcopy -o -i " + Quote(image.string()) + " " + Quote(tmp.string()) + " " +
          Quote(dosPath));
}

inline std::string GetFile(const fs::path& image, const std::string& dosPath) {
  const CommandResult r =
      RunCommand("mcopy -n -i " + Quote(image.string()) + " " + Quote(dosPath) + " - 2>/dev/null");
  return r.output;
}

// fsck.fat in check-only mode; clean when it changes nothing and says nothing
// beyond its summary line.
inline CommandResult Fsck(const fs::path& image) {
  return RunCommand("fsck.fat -n " + Quote(image.string()));
}
inline void ExpectClean(const fs::path& image) {
  const CommandResult r = Fsck(image);
  EXPECT_EQ(r.status, 0) << r.output;
  // The version line and the summary line; anything more is a complaint.
  int lines = 0;
  for (char c : r.output) lines += c == '\n';
  EXPECT_EQ(lines, 2) << r.output;
}

// A DOS with C: on a host directory and image drives in front of it.
class ImageDosFixture {
 public:
  struct Drive {
    char letter;
    std::string hostPath;  // the image, with @N when a partition is asked for
    bool readOnly = false;
  };
  explicit ImageDosFixture(std::vector<Drive> images, ImageDosOptions options = {}) {
    host::HostDosConfig cfg;
    cfg.drives.push_back({'C', host_.path().string(), false});
    for (const auto& d : images) cfg.drives.push_back({d.letter, d.hostPath, d.readOnly});
    options.report = [this](const std::string& line) { reports.push_back(line); };
    if (!options.now)
      options.now = [] { return DosStamp{PackDosTime(12, 34, 56), PackDosDate(2001, 2, 3)}; };
    dos_ = MakeDrivesDos(memory_, cfg, std::move(options));
  }
  Dos& dos() { return *dos_; }
  void Unmount() { dos_.reset(); }

  uint16_t Put(std::string_view path, std::string_view content, uint8_t attr = 0) {
    int16_t h = -1;
    if (const uint16_t rc = dos_->Create(path, attr, h)) return rc;
    uint32_t done = 0;
    uint16_t rc = dos_->Write(h, content.data(), static_cast<uint32_t>(content.size()), done);
    if (!rc && done != content.size()) rc = kErrWriteFault;
    const uint16_t closed = dos_->Close(h);
    return rc ? rc : closed;
  }
  std::string Get(std::string_view path, uint16_t* error = nullptr) {
    int16_t h = -1;
    std::string out;
    uint16_t rc = dos_->Open(path, kAccessRead, h);
    if (!rc) {
      char buf[4096];
      uint32_t done = 0;
      while ((rc = dos_->Read(h, buf, sizeof buf, done)) == 0 && done > 0) out.append(buf, done);
      dos_->Close(h);
    }
    if (error) *error = rc;
    return out;
  }
  std::vector<FindData> List(std::string_view pattern, uint8_t mask) {
    std::vector<FindData> out;
    FindState st;
    FindData f;
    for (uint16_t rc = dos_->FindFirst(pattern, mask, st, f); rc == 0; rc = dos_->FindNext(st, f))
      out.push_back(f);
    return out;
  }

  std::vector<std::string> reports;

 private:
  TempDir host_;
  Memory memory_;
  std::unique_ptr<Dos> dos_;
};

}  // namespace ravex::platform::image
