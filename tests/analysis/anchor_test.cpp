#include "analysis/anchor.h"

#include <gtest/gtest.h>

#include "analysis/capture_fixture.h"
#include "support/file_ops.h"

namespace ravex::analysis {
namespace {

using State = GapPrediction::State;

// Runs of a few values with sparse other bytes: samples near the limit of
// five equal pairs, long uniform stretches and short diverse ones.
std::vector<uint8_t> Patchy(std::size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> f(n);
  std::size_t at = 0;
  while (at < n) {
    const std::size_t len = std::min<std::size_t>(gen() % 64 + 1, n - at);
    const uint8_t base = static_cast<uint8_t>(gen() % 3);
    const auto every = static_cast<uint32_t>(gen() % 12);  // 0: a plain run
    for (std::size_t i = 0; i < len; ++i)
      f[at + i] = (every && i % every == 0) ? static_cast<uint8_t>(gen()) : base;
    at += len;
  }
  return f;
}

TEST(IsUniformSample, CountsEqualPairs) {
  struct Case {
    std::array<uint8_t, 10> s;
    bool uniform;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},  {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
      {{0, 0, 0, 0, 1, 2, 3, 4, 5, 6}, true},   // four equal bytes: 6 pairs
      {{9, 1, 9, 2, 9, 3, 9, 4, 5, 6}, true},   // the same, spread out
      {{0, 0, 0, 1, 1, 1, 2, 3, 4, 5}, true},   // 3 + 3
      {{0, 0, 0, 1, 1, 2, 2, 3, 4, 5}, false},  // 3 + 1 + 1
      {{0, 0, 1, 1, 2, 2, 3, 3, 4, 4}, false},  // 5
      {{0, 0, 1, 1, 2, 2, 3, 3, 4, 0}, true},   // 3 + 1 + 1 + 1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.uniform, IsUniformSample(c.s.data()));
    EXPECT_EQ(c.uniform, reference::Uniform(c.s.data()));
  }
}

TEST(GapScanner, PredictsTheRuleWhateverThePieces) {
  for (uint32_t seed = 0; seed < 40; ++seed) {
    const auto f = Patchy(20000 + seed * 37, seed);
    const int64_t n = static_cast<int64_t>(f.size());
    const std::vector<std::pair<int32_t, int32_t>> gaps = {
        {3, 14}, {20, 700}, {701, 9000}, {9050, static_cast<int32_t>(n - 3)}};
    for (std::size_t piece : {1u, 3u, 7u, 10u, 16u, 4096u, 8192u, 100000u}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " piece " << piece);
      GapScanner scanner;
      for (auto [s, e] : gaps) scanner.AddGap(s, e);
      for (std::size_t at = 0; at < f.size(); at += piece)
        scanner.Observe(static_cast<int32_t>(at), f.data() + at, std::min(piece, f.size() - at));
      for (auto [s, e] : gaps) {
        const GapPrediction* p = scanner.Find(s, e);
        ASSERT_NE(nullptr, p);
        const int64_t want = reference::AnchorOf(f, s, e);
        if (want < 0) {
          EXPECT_EQ(State::kNoAnchor, p->state) << s;
        } else {
          EXPECT_EQ(State::kAnchor, p->state) << s;
          EXPECT_EQ(want, p->next) << s;
        }
      }
    }
  }
}

TEST(GapScanner, LongRunsAndPiecesThatDoNotFollow) {
  std::vector<uint8_t> f(3'000'000, 0x4A);
  // Eight other values: the one sample holding all of them has a single
  // equal pair; with fewer, four bytes of the run make six pairs.
  for (int i = 1; i <= 8; ++i) f[2'500'000 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
  GapScanner scanner;
  scanner.AddGap(100, 2'999'000);
  scanner.AddGap(2'999'000, 3'000'000);
  for (std::size_t at = 0; at < f.size(); at += 8192)
    scanner.Observe(static_cast<int32_t>(at), f.data() + at,
                    std::min<std::size_t>(8192, f.size() - at));
  EXPECT_EQ(State::kAnchor, scanner.Find(100, 2'999'000)->state);
  EXPECT_EQ(2'500'000, reference::AnchorOf(f, 100, 2'999'000));
  EXPECT_EQ(2'500'000, scanner.Find(100, 2'999'000)->next);
  EXPECT_EQ(State::kNoAnchor, scanner.Find(2'999'000, 3'000'000)->state);
  EXPECT_EQ(nullptr, scanner.Find(100, 2'999'001));

  // A sample that straddles a hole in what was fed cannot be judged.
  GapScanner holes;
  holes.AddGap(0, 100);
  holes.Observe(0, Patchy(8, 1).data(), 8);
  holes.Observe(20, f.data(), 50);
  EXPECT_EQ(State::kUnknown, holes.Find(0, 100)->state);
}

class FindAnchorTest : public CaptureFixture {
 protected:
  void SetUp() override {
    info = tables::AllocateRestoreInfo(rt);
    ASSERT_TRUE(info);
  }
  void TearDown() override { info.Reset(); }
  void Open(const std::vector<uint8_t>& bytes) {
    support::CloseFile(rt, info->handle);
    ASSERT_EQ(0, support::OpenForRead(rt, Put("G.BIN", bytes), info->handle));
  }
  tables::RestoreInfoPtr info;
};

// Predictions that the file no longer bears out (it changed after the sums
// pass) must not change the result: the gap is sampled again.
TEST_F(FindAnchorTest, StalePredictionsFallBackToTheRule) {
  for (uint32_t seed = 0; seed < 12; ++seed) {
    auto f = Patchy(30000, seed + 100);
    std::fill(f.begin() + 100, f.begin() + 20000, 0x11);  // longer than one read window
    const int32_t s = 50 + static_cast<int32_t>(seed), e = 29990;
    // The last sample differs from what a gap without anchor would show, so
    // that the file visibly no longer matches that prediction.
    for (int i = 0; i < 10; ++i)
      f[static_cast<std::size_t>(LastSampleOffset(s, e) + i)] = static_cast<uint8_t>(200 + i);
    Open(f);
    const int64_t want = reference::AnchorOf(f, s, e);
    GapPrediction stale[] = {
        {s, e, s + 100, State::kAnchor},  // a uniform place
        {s, e, 0, State::kNoAnchor},
        {s, e, 0, State::kUnknown},
    };
    for (const GapPrediction& p : stale) {
      info->blockCount = 0;
      ASSERT_EQ(0, FindAnchor(rt, *info, s, e, &p));
      ASSERT_EQ(want < 0 ? 0 : 1, info->blockCount);
      if (want >= 0) {
        EXPECT_EQ(want, info->blocks[0].fileOffset);
        EXPECT_EQ(want - s, info->blocks[0].lead);
        EXPECT_EQ(e - s, info->blocks[0].span);
        EXPECT_TRUE(std::equal(info->blocks[0].data, info->blocks[0].data + 10, f.begin() + want));
        rt.heap().Release(info->blocks[0].data);
        info->blocks[0] = {};
      }
    }
  }
  EXPECT_TRUE(shown.empty());
}

TEST_F(FindAnchorTest, AFileThatShrankFailsWhereTheRuleWould) {
  std::vector<uint8_t> f(5000, 0x22);
  Open(f);
  // The gap reaches past the end: the uniform samples run into it.
  EXPECT_EQ(1, FindAnchor(rt, *info, 100, 6000, nullptr));
  EXPECT_EQ(std::vector<int16_t>{208}, shown);
  EXPECT_EQ(0, info->blockCount);
  // A sample that is not uniform before the end still ends the search.
  for (int i = 0; i < 8; ++i) f[4000 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
  Open(f);
  shown.clear();
  ASSERT_EQ(0, FindAnchor(rt, *info, 100, 6000, nullptr));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(4000, info->blocks[0].fileOffset);
  EXPECT_EQ(4000, reference::AnchorOf(f, 100, 5000));
}

TEST_F(FindAnchorTest, AWindowThatCannotBeReadGoesOnSampleBySample) {
  auto f = Patchy(30000, 9);
  std::fill(f.begin(), f.begin() + 25000, 0x33);
  Open(f);
  tm.faults().Fail(platform::testing::DosOp::kRead, platform::kErrReadFault);
  ASSERT_EQ(0, FindAnchor(rt, *info, 0, 30000, nullptr));
  ASSERT_EQ(1, info->blockCount);
  EXPECT_EQ(reference::AnchorOf(f, 0, 30000), info->blocks[0].fileOffset);
  EXPECT_TRUE(shown.empty());
}

TEST_F(FindAnchorTest, ShortGapsAreVerbatimAndNeedNoFile) {
  ASSERT_EQ(0, FindAnchor(rt, *info, 40, 50, nullptr));
  ASSERT_EQ(1, info->blockCount);
  EXPECT_EQ(10, info->blocks[0].dataLength);
  EXPECT_EQ(10, info->blocks[0].span);
  EXPECT_EQ(40, info->blocks[0].fileOffset);
  EXPECT_EQ(nullptr, info->blocks[0].data);  // read with the other blocks
}

TEST_F(FindAnchorTest, NoMemoryForTheSample) {
  Open(Patchy(1000, 5));
  tm.machine().heap().SetLimit(tm.machine().heap().InUse());
  EXPECT_EQ(1, FindAnchor(rt, *info, 0, 1000, nullptr));
  EXPECT_EQ(std::vector<int16_t>{400}, shown);
  tm.machine().heap().SetLimit(std::nullopt);
}

}  // namespace
}  // namespace ravex::analysis
