// A test machine with a runtime and a user interface, files written straight
// into the host directory of drive C:, records captured from clean files, and
// infected copies made the ways viruses make them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/capture.h"
#include "analysis/file_sums.h"
#include "platform/testing/test_machine.h"
#include "support/file_ops.h"
#include "support/runtime.h"
#include "tables/restore_info.h"
#include "ui/ui.h"

namespace ravex::restore::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes Random(std::size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes v(n);
  for (auto& b : v) b = static_cast<uint8_t>(gen());
  return v;
}

inline void PutWord(Bytes& f, std::size_t at, uint16_t v) {
  f[at] = static_cast<uint8_t>(v);
  f[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline uint16_t GetWord(const Bytes& f, std::size_t at) {
  return static_cast<uint16_t>(f[at] | (f[at + 1] << 8));
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Slice(const Bytes& f, std::size_t from, std::size_t to) {
  return Bytes(f.begin() + static_cast<long>(from), f.begin() + static_cast<long>(to));
}

// A COM program whose first instruction jumps to entry.
inline Bytes Com(std::size_t length, uint16_t entry, uint32_t seed) {
  Bytes f = Random(length, seed);
  f[0] = 0xE9;
  PutWord(f, 1, static_cast<uint16_t>(entry - 3));
  return f;
}

// An EXE with a header of headerParagraphs * 16 bytes and its entry at
// cs:ip of the load image.
inline Bytes Exe(std::size_t length, uint16_t headerParagraphs, uint16_t cs, uint16_t ip,
                 uint32_t seed) {
  Bytes f = Random(length, seed);
  f[0] = 'M';
  f[1] = 'Z';
  PutWord(f, 2, static_cast<uint16_t>(length % 512));
  PutWord(f, 4, static_cast<uint16_t>((length + 511) / 512));
  PutWord(f, 8, headerParagraphs);
  PutWord(f, 20, ip);
  PutWord(f, 22, cs);
  return f;
}

// The classic appending COM virus: its body goes to the end, the first three
// bytes are kept inside it and replaced by a jump to it.
inline Bytes AppendToCom(const Bytes& clean, std::size_t virusLength, uint32_t seed) {
  Bytes virus = Random(virusLength, seed);
  std::copy_n(clean.begin(), 3, virus.begin() + 7);
  Bytes f = Concat({clean, virus});
  f[0] = 0xE9;
  PutWord(f, 1, static_cast<uint16_t>(clean.size() - 3));
  return f;
}

// The appending EXE virus: the body after the image, the header's entry point
// and page counts changed to take it in.
inline Bytes AppendToExe(const Bytes& clean, std::size_t virusLength, uint32_t seed) {
  Bytes f = Concat({clean, Random(virusLength, seed)});
  const uint16_t header = GetWord(clean, 8);
  const std::size_t image = clean.size() - header * 16u;
  PutWord(f, 20, static_cast<uint16_t>(image % 16));
  PutWord(f, 22, static_cast<uint16_t>(image / 16));
  PutWord(f, 2, static_cast<uint16_t>(f.size() % 512));
  PutWord(f, 4, static_cast<uint16_t>((f.size() + 511) / 512));
  return f;
}

inline Bytes Prepend(const Bytes& clean, std::size_t virusLength, uint32_t seed) {
  return Concat({Random(virusLength, seed), clean});
}

// An overwriting virus that keeps the head it overwrote (from byte 6 on, the
// first six being the ones every such virus rewrites anyway) after a gap
// behind the file, combined by XOR with key; trailer bytes follow it.
inline Bytes OverwriteHead(const Bytes& clean, std::size_t virusLength, std::size_t gap,
                           uint8_t key, std::size_t trailer, uint32_t seed) {
  Bytes saved = Slice(clean, 6, virusLength);
  for (auto& b : saved) b ^= key;
  Bytes f = Concat({Random(virusLength, seed), Slice(clean, virusLength, clean.size()),
                    Random(gap, seed + 1), saved, Random(trailer, seed + 2)});
  return f;
}

class RestoreFixture : public ::testing::Test {
 protected:
  explicit RestoreFixture(platform::testing::TestMachineOptions options = {})
      : tm(std::move(options)), rt(tm.machine()), ui(rt) {
    RecordMessages();
  }

  // Messages are noted and answered as Esc would answer them.
  void RecordMessages() {
    rt.showMessage = [this](int16_t id) {
      shown.push_back(id);
      return int16_t{0};
    };
  }

  std::filesystem::path Host(const std::string& name) const { return tm.HostDir('C') / name; }

  std::string Put(const std::string& name, const Bytes& bytes) {
    std::ofstream(Host(name), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return "C:\\" + name;
  }

  Bytes Get(const std::string& name) const {
    std::ifstream in(Host(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(Host(name)); }

  // The record of a clean file, as the table maintenance captured it; the
  // file is closed again so that the test can infect it.  The fixture keeps
  // the record.
  tables::RestoreInfo* Capture(const std::string& name, const Bytes& clean) {
    const std::string path = Put(name, clean);
    // An old stamp, so that a rebuilt file visibly gets the clean file's.
    std::filesystem::last_write_time(
        Host(name), std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    tables::RestoreInfoPtr info = analysis::CaptureRestoreInfo(rt, path);
    EXPECT_TRUE(info) << name;
    if (!info) return nullptr;
    support::CloseFile(rt, info->handle);
    records.push_back(std::move(info));
    return records.back().Get();
  }

  // A record built by hand from the clean bytes, for records capture would
  // not make or to pin the blocks down exactly.
  struct BlockShape {
    int32_t offset;
    int32_t lead;
    int32_t span;
    int32_t dataLength;
  };
  tables::RestoreInfo* Record(const Bytes& clean, std::initializer_list<BlockShape> blocks) {
    tables::RestoreInfo* info = records.emplace_back(tables::AllocateRestoreInfo(rt)).Get();
    tables::SetRestoreInfoName(rt, *info, "C:\\HAND.COM");
    info->fileLength = static_cast<int32_t>(clean.size());
    const analysis::FileSums sums = analysis::SumsOf(clean);
    info->wholeSum = sums.whole;
    info->wordSum = sums.word;
    info->indexedSum = sums.indexed;
    for (const BlockShape& shape : blocks) {
      tables::RestoreBlock& b = info->blocks[static_cast<std::size_t>(info->blockCount++)];
      tables::AllocateBlockData(rt, b, shape.dataLength);
      if (shape.dataLength > 0) std::copy_n(clean.begin() + shape.offset, shape.dataLength, b.data);
      b.fileOffset = shape.offset;
      b.lead = shape.lead;
      b.span = shape.span;
    }
    return info;
  }

  support::FileStamp StampOf(const std::string& path) {
    int16_t h = support::kNoHandle;
    support::FileStamp stamp;
    EXPECT_EQ(0, support::OpenForRead(rt, path, h)) << path;
    support::GetFileStamp(rt, h, stamp);
    support::CloseFile(rt, h);
    return stamp;
  }

  platform::testing::TestMachine tm;
  support::Runtime rt;
  ui::Ui ui;
  std::vector<int16_t> shown;
  std::vector<tables::RestoreInfoPtr> records;
};

}  // namespace ravex::restore::testing
