#include "analysis/capture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/capture_fixture.h"

namespace ravex::analysis {
namespace {

using platform::testing::DosOp;

struct Expected {
  int32_t dataLength, fileOffset, lead, span;
};

class CaptureTest : public CaptureFixture {
 protected:
  // Captures, checks the blocks against the list and against the file's bytes.
  void ExpectBlocks(const std::string& path, const std::vector<uint8_t>& bytes,
                    const std::vector<Expected>& want) {
    tables::RestoreInfoPtr info = CaptureRestoreInfo(rt, path);
    ASSERT_TRUE(info);
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), info->fileLength);
    EXPECT_STREQ(path.c_str(), info->name);
    EXPECT_GT(info->handle, 0);  // handed over with the file open
    ASSERT_EQ(static_cast<int16_t>(want.size()), info->blockCount);
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE("block " + std::to_string(i));
      const tables::RestoreBlock& b = info->blocks[i];
      EXPECT_EQ(want[i].dataLength, b.dataLength);
      EXPECT_EQ(want[i].fileOffset, b.fileOffset);
      EXPECT_EQ(want[i].lead, b.lead);
      EXPECT_EQ(want[i].span, b.span);
      ASSERT_NE(nullptr, b.data);
      EXPECT_TRUE(std::equal(b.data, b.data + b.dataLength, bytes.begin() + b.fileOffset));
    }
    EXPECT_TRUE(shown.empty());
  }
};

TEST_F(CaptureTest, SmallFilesAreHeldWhole) {
  auto f32 = Random(32, 1);
  f32[0] = 0xE9;  // no entry analysis at 32 bytes or less
  ExpectBlocks(Put("A.COM", f32), f32, {{32, 0, 0, 32}});
  const auto f5 = Random(5, 2);
  ExpectBlocks(Put("B.COM", f5), f5, {{5, 0, 0, 5}});
}

TEST_F(CaptureTest, ComLayouts) {
  // Head and entry block [0, 20) merge; the 1-byte gap is held verbatim.
  auto f33 = Random(33, 3);
  f33[0] = 0x90;
  ExpectBlocks(Put("A33.COM", f33), f33, {{32, 0, 0, 32}, {1, 32, 0, 1}});

  // A jump to 512: two gaps, each with an anchor at its start.
  auto f = Random(1000, 4);
  f[0] = 0xE9, f[1] = 0xFD, f[2] = 0x01;
  ExpectBlocks(Put("J.COM", f), f,
               {{32, 0, 0, 32}, {10, 32, 0, 480}, {20, 512, 0, 20}, {10, 532, 0, 468}});

  // Entry 50 bytes in: 18 bytes from the head, so one verbatim block [0, 70).
  auto g = Random(1000, 5);
  g[0] = 0xE9, g[1] = 0x2F, g[2] = 0x00;
  ExpectBlocks(Put("E50.COM", g), g, {{70, 0, 0, 70}, {10, 70, 0, 930}});

  // A jump to the last byte is allowed; the entry block is cut at the end.
  auto h = Random(100, 6);
  h[0] = 0xE9, h[1] = 0x60, h[2] = 0x00;
  ExpectBlocks(Put("END.COM", h), h, {{32, 0, 0, 32}, {10, 32, 0, 67}, {1, 99, 0, 1}});
}

TEST_F(CaptureTest, UniformStretchesMoveOrDropTheAnchor) {
  // Zeros in [32, 100): samples up to 92 hold too many equal pairs, 97 does not.
  auto f = Random(1000, 7);
  f[0] = 0x90;
  std::fill(f.begin() + 32, f.begin() + 100, 0);
  ExpectBlocks(Put("LEAD.COM", f), f, {{32, 0, 0, 32}, {10, 97, 65, 968}});

  // A gap of one value gets no anchor and stays uncovered.
  std::fill(f.begin() + 32, f.end(), 0xF6);
  ExpectBlocks(Put("FLAT.COM", f), f, {{32, 0, 0, 32}});
}

TEST_F(CaptureTest, ExeHeaderBlock) {
  // A 32-byte header gives no header block.
  auto small = Exe(3000, 6, 2, 0, 0x100);
  ExpectBlocks(Put("SMALL.EXE", small), small,
               {{32, 0, 0, 32}, {10, 32, 0, 256}, {20, 288, 0, 20}, {10, 308, 0, 2692}});

  // A 64 KB header is kept only up to 32703 bytes, merged with the head.
  auto big = Exe(70000, 137, 4096, 0, 0x100);
  ExpectBlocks(
      Put("BIG.EXE", big), big,
      {{32735, 0, 0, 32735}, {10, 32735, 0, 33057}, {20, 65792, 0, 20}, {10, 65812, 0, 4188}});

  // Without KeepExeHeader the header stays a gap.
  rt.settings.keepExeHeader = 0;
  auto mid = Exe(3000, 6, 32, 0, 0);
  ExpectBlocks(Put("MID.EXE", mid), mid,
               {{32, 0, 0, 32}, {10, 32, 0, 480}, {20, 512, 0, 20}, {10, 532, 0, 2468}});
  rt.settings.keepExeHeader = 1;
  ExpectBlocks(Put("MID2.EXE", mid), mid, {{532, 0, 0, 532}, {10, 532, 0, 2468}});
}

TEST_F(CaptureTest, ZmIsACom) {
  auto f = Exe(1000, 2, 2, 0, 0x100);
  f[0] = 'Z', f[1] = 'M';
  ExpectBlocks(Put("ZM.EXE", f), f, {{32, 0, 0, 32}, {10, 32, 0, 968}});
}

TEST_F(CaptureTest, BatchFiles) {
  auto exact = Random(10240, 8);
  exact[0] = 0xE9;  // a batch file gets no entry analysis
  ExpectBlocks(Put("EXACT.BAT", exact), exact, {{10240, 0, 0, 10240}});
  EXPECT_EQ(nullptr, CaptureRestoreInfo(rt, Put("LONG.BAT", Random(10241, 9))));
  EXPECT_TRUE(shown.empty());
}

TEST_F(CaptureTest, RefusalsAndTheirMessages) {
  struct Case {
    const char* what;
    std::string path;
    int16_t message;  // 0: none
  } cases[] = {
      {"empty", Put("EMPTY.COM", {}), 200},
      {"jump past the end",
       Put("JMP.COM",
           [] {
             auto f = Random(100, 10);
             f[0] = 0xE9, f[1] = 0x61, f[2] = 0x00;
             return f;
           }()),
       201},
      {"jump past 64 KB",
       Put("WRAP.COM",
           [] {
             auto f = Random(100, 11);
             f[0] = 0xE9, f[1] = 0xFF, f[2] = 0xFF;
             return f;
           }()),
       201},
      {"entry at the image end", Put("IMG.EXE", Exe(2000, 1, 2, 0, 480)), 201},
      {"header larger than the file", Put("HDR.EXE", Exe(2000, 4, 200, 0, 0)), 201},
      {"page count zero", Put("PG0.EXE", Exe(2000, 0, 2, 0, 0)), 201},
      {"CS:IP past the file", Put("CSIP.EXE", Exe(2000, 4, 2, 0x1000, 0)), 201},
      {"missing file", "C:\\NONE.COM", 0},
      {"name of 100 characters", "C:\\" + std::string(93, 'A') + ".COM", 202},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shown.clear();
    EXPECT_EQ(nullptr, CaptureRestoreInfo(rt, c.path));
    EXPECT_EQ(c.message ? std::vector<int16_t>{c.message} : std::vector<int16_t>{}, shown);
  }
  // Every refused file was closed again and nothing stayed on the heap.
  EXPECT_EQ(tm.faults().Calls(DosOp::kOpen) - 1, tm.faults().Calls(DosOp::kClose));
  EXPECT_EQ(0u, tm.machine().heap().InUse());
}

TEST_F(CaptureTest, FilesOfTwoGigabytesOrMoreAreRefused) {
  for (uint64_t size : {uint64_t{1} << 31, (uint64_t{1} << 32) + 100}) {
    Put("HUGE.COM", {1, 2, 3});
    std::filesystem::resize_file(tm.HostDir('C') / "HUGE.COM", size);
    shown.clear();
    EXPECT_EQ(nullptr, CaptureRestoreInfo(rt, "C:\\HUGE.COM")) << size;
    EXPECT_EQ(std::vector<int16_t>{207}, shown) << size;
  }
  EXPECT_EQ(0u, tm.machine().heap().InUse());
}

TEST_F(CaptureTest, FileOperationFailures) {
  // Three reads for the sums, then one per anchor and one per verbatim block.
  auto f = Random(150000, 12);
  f[0] = 0xE9, f[1] = 0x00, f[2] = 0x10;
  const std::string path = Put("F.COM", f);
  struct Case {
    const char* what;
    DosOp op;
    int after;
    int16_t message;
  } cases[] = {
      {"length", DosOp::kSeek, 0, 207},
      {"stamp", DosOp::kGetFileTime, 0, 218},
      {"head", DosOp::kRead, 0, 208},
      {"sums seek", DosOp::kSeek, 3, 210},
      {"sums read", DosOp::kRead, 2, 208},
      {"anchor read", DosOp::kRead, 5, 208},
      {"block data read", DosOp::kRead, 7, 208},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shown.clear();
    tm.faults().Clear();
    tm.faults().Fail(c.op, platform::kErrReadFault, c.after);
    EXPECT_FALSE(CaptureRestoreInfo(rt, path));
    EXPECT_EQ(std::vector<int16_t>{c.message}, shown);
    EXPECT_EQ(0u, tm.machine().heap().InUse());
  }
  tm.faults().Clear();
  EXPECT_EQ(tm.faults().Calls(DosOp::kOpen), tm.faults().Calls(DosOp::kClose));
  shown.clear();
  CaptureMatchesReference(path, f);
}

TEST_F(CaptureTest, ReleaseClosesTheFile) {
  tables::RestoreInfoPtr info = CaptureRestoreInfo(rt, Put("X.COM", Random(500, 13)));
  ASSERT_TRUE(info);
  const int16_t handle = info->handle;
  info.Reset();
  EXPECT_EQ(platform::kErrInvalidHandle, tm.machine().dos().Close(handle));
  EXPECT_EQ(0u, tm.machine().heap().InUse());
}

TEST_F(CaptureTest, MemoryRunningOutAnywhereLeavesNothingBehind) {
  auto f = Random(40000, 14);
  f[0] = 0xE9, f[1] = 0x00, f[2] = 0x40;
  std::fill(f.begin() + 40, f.begin() + 300, 0);
  const std::string path = Put("M.COM", f);
  const auto want = reference::CaptureOf(f, false, true);
  for (uint64_t limit = 0;; ++limit) {
    SCOPED_TRACE(limit);
    tm.machine().heap().SetLimit(limit);
    shown.clear();
    tables::RestoreInfoPtr info = CaptureRestoreInfo(rt, path);
    if (info) {
      ExpectRecord(want, *info);
      EXPECT_TRUE(shown.empty());
      info.Reset();
      EXPECT_EQ(0u, tm.machine().heap().InUse());
      break;
    }
    // Only the head goes without a message.
    EXPECT_LE(shown.size(), 1u);
    if (!shown.empty()) {
      EXPECT_EQ(400, shown[0]);
    }
    EXPECT_EQ(0u, tm.machine().heap().InUse());
    ASSERT_LT(limit, 4096u);
  }
}

TEST_F(CaptureTest, CraftedFilesMatchThePlainCapture) {
  std::mt19937 gen(99);
  auto pick = [&](uint32_t lo, uint32_t hi) {
    return std::uniform_int_distribution<uint32_t>(lo, hi)(gen);
  };
  for (int n = 0; n < 150; ++n) {
    const std::size_t length = pick(1, 3) == 1 ? pick(1, 80) : pick(33, 70000);
    auto f = Random(length, static_cast<uint32_t>(n) + 1000);
    // Runs of a few values, so that samples sit near the uniformity limit.
    for (int runs = static_cast<int>(pick(0, 6)); runs-- > 0;) {
      const std::size_t at = pick(0, static_cast<uint32_t>(length - 1));
      const std::size_t len = std::min<std::size_t>(pick(1, 20000), length - at);
      const uint8_t a = static_cast<uint8_t>(pick(0, 2)), b = static_cast<uint8_t>(pick(0, 255));
      const uint32_t every = pick(2, 12);
      for (std::size_t i = 0; i < len; ++i) f[at + i] = (i % every == 0) ? b : a;
    }
    std::string name = "F" + std::to_string(n);
    switch (length < 33 ? 3 : pick(0, 3)) {
      case 0:  // a COM with a near jump somewhere, now and then past the end
        f[0] = 0xE9;
        PutWord(f, 1, static_cast<uint16_t>(pick(0, static_cast<uint32_t>(length + 40))));
        name += ".COM";
        break;
      case 1: {  // an EXE, now and then with lying values
        f[0] = 'M', f[1] = 'Z';
        const uint32_t pages = static_cast<uint32_t>((length + 511) / 512) + pick(0, 2) - 1;
        PutWord(f, 4, static_cast<uint16_t>(pages));
        const uint32_t paragraphs =
            pick(0, 3) ? pick(1, static_cast<uint32_t>(length / 16)) : pick(0, 0xFFFF);
        PutWord(f, 8, static_cast<uint16_t>(paragraphs));
        PutWord(f, 20, static_cast<uint16_t>(pick(0, 0xFFFF)));
        PutWord(f, 22, static_cast<uint16_t>(pick(0, 3) ? 0 : pick(0, 0xFFFF)));
        name += ".EXE";
        break;
      }
      case 2:
        name += ".BAT";
        break;
      default:
        name += ".SYS";
    }
    rt.settings.keepExeHeader = static_cast<int16_t>(pick(0, 1));
    CaptureMatchesReference(Put(name, f), f, name.ends_with(".BAT"));
  }
  EXPECT_EQ(0u, tm.machine().heap().InUse());
}

}  // namespace
}  // namespace ravex::analysis
