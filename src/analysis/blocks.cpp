/*
 * Keeps the blocks of a RestoreInfo in order and joins close ones, working on the region each
 * block stands for rather than on its stored bytes. Region bounds come from fileOffset, lead and
 * span through Wrap, so any numbers in a record give defined results. SortBlocks puts regions in
 * ascending order of start, which MergeBlocks needs because it only compares each block with the
 * one after it. AppendBlock hands out cleared slots up to the table's limit.
 */
#include "analysis/blocks.h"

#include <algorithm>
#include <utility>

namespace ravex::analysis {

namespace {

// Keeps the low 32 bits and reads them as signed, so 0x80000000 becomes -2147483648 instead of
// overflowing.
int32_t Wrap(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// A count from a damaged record is held to 0..kMaxRestoreBlocks; for example, -3 counts as 0.
int16_t CountInUse(const tables::RestoreInfo& info) {
  return std::clamp<int16_t>(info.blockCount, 0, tables::kMaxRestoreBlocks);
}

// Shifts the later blocks down one and clears the freed last slot; index must be below blockCount.
void RemoveBlock(tables::RestoreInfo& info, int16_t index) {
  for (int16_t j = index; j + 1 < info.blockCount; ++j) info.blocks[j] = info.blocks[j + 1];
  info.blocks[info.blockCount - 1] = {};
  --info.blockCount;
}

}  // namespace

int32_t RegionStart(const tables::RestoreBlock& block) {
  return Wrap(int64_t{block.fileOffset} - block.lead);
}

int32_t RegionEnd(const tables::RestoreBlock& block) {
  return Wrap(int64_t{RegionStart(block)} + block.span);
}

void SortBlocks(tables::RestoreInfo& info) {
  // Neighbour exchange: stable, and ten blocks at most.
  const int16_t count = CountInUse(info);
  for (int16_t pass = 1; pass < count; ++pass)
    for (int16_t q = 1; q <= count - pass; ++q)
      if (RegionStart(info.blocks[q]) < RegionStart(info.blocks[q - 1]))
        std::swap(info.blocks[q], info.blocks[q - 1]);
}

void MergeBlocks(tables::RestoreInfo& info) {
  info.blockCount = CountInUse(info);
  int16_t i = 0;
  // i advances only when no merge happens, so a merged block is compared again with its new
  // neighbour and a chain of close regions collapses into one.
  while (i < info.blockCount - 1) {
    tables::RestoreBlock& a = info.blocks[i];
    const tables::RestoreBlock& b = info.blocks[i + 1];
    const int64_t gap = int64_t{RegionStart(b)} - RegionEnd(a);
    if (gap >= kMergeDistance) {
      ++i;
      continue;
    }
    // For example, a at 100 with 20 bytes and b at 130 with 10 bytes give 40 bytes from a's
    // offset.
    const int64_t merged =
        std::max(int64_t{a.fileOffset} + a.dataLength, int64_t{b.fileOffset} + b.dataLength) -
        a.fileOffset;
    if (merged >= tables::kMaxBlockData) {
      ++i;
      continue;
    }
    const int64_t end = std::max<int64_t>(RegionEnd(a), RegionEnd(b));
    a.dataLength = static_cast<int32_t>(merged);
    a.span = Wrap(end - RegionStart(a));
    RemoveBlock(info, static_cast<int16_t>(i + 1));
  }
}

tables::RestoreBlock* AppendBlock(tables::RestoreInfo& info) {
  // Null both when the table is full and when a damaged count is negative.
  if (info.blockCount < 0 || info.blockCount >= tables::kMaxRestoreBlocks) return nullptr;
  tables::RestoreBlock* block = &info.blocks[info.blockCount++];
  *block = {};
  return block;
}

}  // namespace ravex::analysis
