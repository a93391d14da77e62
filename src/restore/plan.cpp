#include "restore/plan.h"

#include <algorithm>
#include <limits>

#include "analysis/blocks.h"
#include "restore/engine.h"
#include "restore/engine_io.h"
#include "restore/search.h"
#include "support/file_ops.h"

namespace ravex::restore {

namespace {

using tables::RestoreBlock;
using tables::RestoreInfo;

// What the scan of the blocks at one position of the rebuilt file found.
enum class ScanOutcome { kAppended, kNoBlockUsable, kReadFailed };

struct PlanBuilder {
  support::Runtime& rt;
  Plan& plan;
  const RestoreInfo& info;
  int16_t infected;
  int64_t fileLength = 0;      // F, the clean file
  int64_t infectedLength = 0;  // L
  int64_t pos = 0;
  int16_t n = 0;
  int16_t prev = -1;  // the first block with the greatest region start <= pos
  int16_t next = -1;  // the first block with the smallest region start >= pos
};

int16_t BlocksInUse(const RestoreInfo& info) {
  return std::clamp<int16_t>(info.blockCount, 0, tables::kMaxRestoreBlocks);
}

bool IsVerbatim(const RestoreBlock& block) {
  return block.span == block.dataLength;
}

int64_t Start(const RestoreBlock& block) {
  return analysis::RegionStart(block);
}

// A step must write something and stay within what a signed 32-bit length
// holds; a record that asks for anything else (a damaged one, never a
// captured one) gives no plan rather than a plan that cannot end.
bool Append(PlanBuilder& b, int16_t kind, int16_t block, int64_t source, int64_t length) {
  if (length <= 0 || length > std::numeric_limits<int32_t>::max() || source < 0) return false;
  b.plan[static_cast<std::size_t>(b.n)] = {kind, block, static_cast<int32_t>(source),
                                           static_cast<int32_t>(length)};
  ++b.n;
  b.pos += length;
  return true;
}

// An anchor's region is copied from where its sample turns up first in the
// infected file, however often it occurs there.
ScanOutcome TryAnchor(PlanBuilder& b, int16_t i) {
  const RestoreBlock& block = b.info.blocks[static_cast<std::size_t>(i)];
  if (block.data == nullptr || block.dataLength <= 0) return ScanOutcome::kNoBlockUsable;
  const int32_t a = SearchInFile(b.rt, b.infected, static_cast<int32_t>(b.infectedLength),
                                 block.data, block.dataLength, 0);
  if (a == kSearchFailed) return ScanOutcome::kReadFailed;
  if (a == kNotFound) return ScanOutcome::kNoBlockUsable;
  const int64_t source = int64_t{a} - block.lead;
  if (source < 0) return ScanOutcome::kNoBlockUsable;
  const int64_t length = std::min<int64_t>(block.span, b.infectedLength - source);
  return Append(b, kStepAnchor, i, source, length) ? ScanOutcome::kAppended
                                                   : ScanOutcome::kNoBlockUsable;
}

ScanOutcome TryBlock(PlanBuilder& b, int16_t i) {
  const RestoreBlock& block = b.info.blocks[static_cast<std::size_t>(i)];
  if (!IsVerbatim(block)) return TryAnchor(b, i);
  if (block.data == nullptr) return ScanOutcome::kNoBlockUsable;
  return Append(b, kStepVerbatim, i, 0, block.dataLength) ? ScanOutcome::kAppended
                                                          : ScanOutcome::kNoBlockUsable;
}

// Walks the blocks once: a block that starts at pos and can be used gives
// the step; on the way the neighbours of pos are noted for the stretch that
// is taken when none can.
ScanOutcome ScanBlocks(PlanBuilder& b) {
  b.prev = b.next = -1;
  int64_t prevStart = 0;
  int64_t nextStart = 0;
  const int16_t count = BlocksInUse(b.info);
  for (int16_t i = 0; i < count; ++i) {
    const int64_t s = Start(b.info.blocks[static_cast<std::size_t>(i)]);
    if (s >= b.pos && (b.next < 0 || s < nextStart)) {
      b.next = i;
      nextStart = s;
    }
    if (s <= b.pos && (b.prev < 0 || s > prevStart)) {
      b.prev = i;
      prevStart = s;
    }
    if (s != b.pos) continue;
    const ScanOutcome outcome = TryBlock(b, i);
    if (outcome != ScanOutcome::kNoBlockUsable) return outcome;
  }
  return ScanOutcome::kNoBlockUsable;
}

// Bytes that no block describes, or whose anchor was not found, are expected
// at the same offset of the infected file as in the clean one.
bool AppendSameOffset(PlanBuilder& b) {
  const auto& blocks = b.info.blocks;
  int64_t from = 0;
  if (b.prev >= 0)
    from = std::min<int64_t>(analysis::RegionEnd(blocks[static_cast<std::size_t>(b.prev)]), b.pos);
  int64_t to = b.fileLength;
  if (b.next >= 0) {
    const RestoreBlock& next = blocks[static_cast<std::size_t>(b.next)];
    to = Start(next) + (b.next == b.prev ? next.span : 0);
  }
  if (to > b.infectedLength) return false;
  return Append(b, kStepSameOffset, -1, from, to - from);
}

// The bytes a kind 1 step writes come from its block, which must hold them.
const uint8_t* VerbatimData(const tables::RestoreInfo& info, const PlanStep& step) {
  if (step.block < 0 || step.block >= BlocksInUse(info)) return nullptr;
  const RestoreBlock& block = info.blocks[static_cast<std::size_t>(step.block)];
  if (step.length > block.dataLength) return nullptr;
  return block.data;
}

int16_t BadStep(support::Runtime& rt) {
  rt.ShowMessage(kMsgBadPlanStep);
  return kInternalError;
}

int16_t RunStep(support::Runtime& rt, const PlanStep& step, const tables::RestoreInfo& info,
                int16_t infected, int16_t output) {
  if (step.length < 0) return BadStep(rt);
  switch (step.kind) {
    case kStepVerbatim: {
      const uint8_t* data = VerbatimData(info, step);
      if (data == nullptr) return BadStep(rt);
      return support::WriteExact(rt, output, data, static_cast<uint32_t>(step.length)) == 0
                 ? 0
                 : kOutputFileFailed;
    }
    case kStepAnchor:
    case kStepSameOffset:
      if (step.source < 0) return BadStep(rt);
      if (support::SeekTo(rt, infected, static_cast<uint32_t>(step.source)) != 0)
        return kInfectedFileFailed;
      return CopyBytes(rt, infected, output, step.length, 0);
    default:
      return BadStep(rt);
  }
}

}  // namespace

int16_t BuildPlan(support::Runtime& rt, Plan& plan, const tables::RestoreInfo& info,
                  int16_t infected) {
  int32_t length = -1;
  if (support::GetFileLength(rt, infected, length) != 0 || length < 0) return -1;
  PlanBuilder b{rt, plan, info, infected, info.fileLength, length};
  while (b.pos < b.fileLength) {
    if (b.n == kMaxPlanSteps) return 0;
    const ScanOutcome outcome = ScanBlocks(b);
    if (outcome == ScanOutcome::kReadFailed) return -1;
    if (outcome == ScanOutcome::kNoBlockUsable && !AppendSameOffset(b)) return 0;
  }
  return b.n;
}

int16_t Use_Inf(support::Runtime& rt, const Plan& plan, int16_t n, const tables::RestoreInfo& info,
                int16_t infected, int16_t output) {
  int64_t written = 0;
  for (int16_t i = 0; i < std::min(n, kMaxPlanSteps); ++i) {
    const PlanStep& step = plan[static_cast<std::size_t>(i)];
    if (const int16_t r = RunStep(rt, step, info, infected, output); r != 0) return r;
    written += step.length;
  }
  // Only a record not made by capture has a plan that runs past the clean
  // length; the proof covers the first fileLength bytes, so the rest must
  // not stay behind in a file that counts as restored.
  if (written > info.fileLength && info.fileLength >= 0) {
    if (support::SeekTo(rt, output, static_cast<uint32_t>(info.fileLength)) != 0 ||
        support::WriteExact(rt, output, &written, 0) != 0)
      return kOutputFileFailed;
  }
  return ProveOutput(rt, info, output);
}

}  // namespace ravex::restore
