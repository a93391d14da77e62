// A host DOS over fresh temporary directories, without the rest of the
// machine: enough to test the file services on their own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/beneath.h"
#include "platform/host/host_dos.h"
#include "platform/memory.h"

namespace ravex::platform::host {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "ravex-dos-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
         it.increment(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline void WriteHostFile(const fs::path& p, std::string_view content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

inline std::string ReadHostFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A test run once with each way of stepping beneath a drive's root; the
// openat2 run is skipped where the kernel does not have it.
class BothStepMethods : public ::testing::TestWithParam<StepMethod> {
 protected:
  void SetUp() override {
    ForceStepMethod(std::nullopt);
    if (GetParam() == StepMethod::kOpenat2 && CurrentStepMethod() != StepMethod::kOpenat2)
      GTEST_SKIP() << "the kernel has no openat2";
    ForceStepMethod(GetParam());
  }
  void TearDown() override { ForceStepMethod(std::nullopt); }
};

inline std::string StepMethodName(const ::testing::TestParamInfo<StepMethod>& info) {
  return info.param == StepMethod::kOpenat2 ? "Openat2" : "OpenatWalk";
}

#define INSTANTIATE_FOR_BOTH_STEP_METHODS(suite) \
  INSTANTIATE_TEST_SUITE_P(                      \
      Steps, suite, ::testing::Values(StepMethod::kOpenat2, StepMethod::kOpenat), StepMethodName)

struct DriveSpec {
  char letter = 'C';
  bool readOnly = false;
  bool missing = false;  // mounted on a directory that does not exist
};

// Drives C: (and whatever else is asked for) on temporary directories.
class DosFixture {
 public:
  explicit DosFixture(std::vector<DriveSpec> drives = {{'C'}}, DosVersion version = {7, 10},
                      char boot = 'C') {
    HostDosConfig cfg;
    cfg.version = version;
    cfg.bootDrive = boot;
    for (const auto& d : drives) {
      dirs_.push_back(std::make_unique<TempDir>());
      fs::path p = dirs_.back()->path();
      if (d.missing) p /= "absent";
      roots_[d.letter - 'A'] = p;
      cfg.drives.push_back({d.letter, p.string(), d.readOnly});
    }
    dos_ = MakeHostDos(memory_, cfg);
  }

  Dos& dos() { return *dos_; }
  Memory& memory() { return memory_; }
  fs::path Root(char letter) const { return roots_[letter - 'A']; }

  // Creates, writes and closes a DOS file; the DOS error of the first failing step.
  uint16_t Put(std::string_view path, std::string_view content, uint8_t attr = kAttrArchive) {
    int16_t h = -1;
    if (uint16_t rc = dos_->Create(path, attr, h)) return rc;
    uint32_t done = 0;
    const uint16_t rc = dos_->Write(h, content.data(), static_cast<uint32_t>(content.size()), done);
    dos_->Close(h);
    return rc;
  }
  // Whole content of a DOS file, or nothing.
  std::optional<std::string> Get(std::string_view path) {
    int16_t h = -1;
    if (dos_->Open(path, kAccessRead | kShareDenyNone, h)) return std::nullopt;
    std::string out(1 << 16, '\0');
    uint32_t done = 0;
    dos_->Read(h, out.data(), static_cast<uint32_t>(out.size()), done);
    dos_->Close(h);
    out.resize(done);
    return out;
  }

 private:
  std::vector<std::unique_ptr<TempDir>> dirs_;
  std::array<fs::path, 26> roots_{};
  Memory memory_;
  std::unique_ptr<Dos> dos_;
};

}  // namespace ravex::platform::host
