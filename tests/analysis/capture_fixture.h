// A test machine with one drive, files written straight into its host
// directory, and the messages the program shows recorded in order.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "analysis/capture.h"
#include "analysis/capture_reference.h"
#include "platform/testing/test_machine.h"
#include "support/runtime.h"
#include "tables/restore_info.h"

namespace ravex::analysis {

class CaptureFixture : public ::testing::Test {
 protected:
  // rt is built on tm's machine, so tm must be declared before rt, because members initialise in
  // declaration order.
  CaptureFixture() : rt(tm.machine()) {
    // Every message id is appended to shown in the order it is shown, and the hook answers 1 each
    // time.
    rt.showMessage = [this](int16_t id) {
      shown.push_back(id);
      return int16_t{1};
    };
  }

  // Writes the file as C:\name and returns its DOS path.
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before its path is returned.
    std::ofstream(tm.HostDir('C') / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return "C:\\" + name;
  }

  // The output depends only on the seed, so failing cases can be reproduced; each byte is the low
  // byte of one mt19937 draw.
  static std::vector<uint8_t> Random(std::size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(gen());
    return v;
  }

  // Little-endian: v = 0x1234 stores 0x34 at at and 0x12 at at + 1.
  static void PutWord(std::vector<uint8_t>& f, std::size_t at, uint16_t v) {
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
  }

  // An EXE of the given length with random content after its 32-byte head.
  static std::vector<uint8_t> Exe(std::size_t length, uint16_t pages, uint16_t paragraphs,
                                  uint16_t cs, uint16_t ip, uint32_t seed = 1) {
    // length must be at least 24, so that the word at offset 22 fits. The offsets are the ones
    // reference::CaptureOf reads: 4 for pages of 512 bytes, 8 for header paragraphs, 20 for IP and
    // 22 for CS.
    auto f = Random(length, seed);
    f[0] = 'M';
    f[1] = 'Z';
    PutWord(f, 4, pages);
    PutWord(f, 8, paragraphs);
    PutWord(f, 20, ip);
    PutWord(f, 22, cs);
    return f;
  }

  // Captures path and checks the record against the plain capture of the
  // same bytes, field by field.
  void CaptureMatchesReference(const std::string& path, const std::vector<uint8_t>& bytes,
                               bool batch = false) {
    // Messages shown by earlier calls are skipped, so only those from this capture are compared.
    const std::size_t before = shown.size();
    tables::RestoreInfoPtr info = CaptureRestoreInfo(rt, path);
    // The reference follows the same keepExeHeader setting as the runtime, so a header block is
    // expected only when the capture would keep it.
    const reference::Capture want =
        reference::CaptureOf(bytes, batch, rt.settings.keepExeHeader != 0);
    // ASSERT stops the test here, so a missing record is never dereferenced below.
    ASSERT_EQ(want.record, static_cast<bool>(info)) << path;
    const std::vector<int16_t> messages(shown.begin() + static_cast<long>(before), shown.end());
    EXPECT_EQ(want.message ? std::vector<int16_t>{static_cast<int16_t>(want.message)}
                           : std::vector<int16_t>{},
              messages);
    if (!info) return;
    ExpectRecord(want, *info);
  }

  // The block count is asserted first, so indexing got.blocks by the reference's blocks stays in
  // range.
  static void ExpectRecord(const reference::Capture& want, const tables::RestoreInfo& got) {
    EXPECT_EQ(want.length, got.fileLength);
    EXPECT_EQ(want.whole, got.wholeSum);
    EXPECT_EQ(want.word, got.wordSum);
    EXPECT_EQ(want.indexed, got.indexedSum);
    ASSERT_EQ(static_cast<int16_t>(want.blocks.size()), got.blockCount);
    for (std::size_t i = 0; i < want.blocks.size(); ++i) {
      SCOPED_TRACE("block " + std::to_string(i));
      const reference::Block& w = want.blocks[i];
      const tables::RestoreBlock& g = got.blocks[i];
      EXPECT_EQ(w.dataLength, g.dataLength);
      EXPECT_EQ(w.fileOffset, g.fileOffset);
      EXPECT_EQ(w.lead, g.lead);
      EXPECT_EQ(w.span, g.span);
      ASSERT_NE(nullptr, g.data);
      EXPECT_EQ(w.data, std::vector<uint8_t>(g.data, g.data + g.dataLength));
    }
    // Slots past the used blocks must carry no data pointer.
    for (std::size_t i = want.blocks.size(); i < tables::kMaxRestoreBlocks; ++i)
      EXPECT_EQ(nullptr, got.blocks[i].data);
  }

  platform::testing::TestMachine tm;
  support::Runtime rt;
  std::vector<int16_t> shown;
};

}  // namespace ravex::analysis
