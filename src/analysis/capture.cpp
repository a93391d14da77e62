#include "analysis/capture.h"

#include <algorithm>
#include <span>

#include "analysis/anchor.h"
#include "analysis/blocks.h"
#include "analysis/exe_structure.h"
#include "analysis/file_sums.h"
#include "analysis/split_path.h"
#include "support/file_ops.h"
#include "ui/resource_ids.h"

namespace ravex::analysis {

namespace {

using tables::RestoreBlock;
using tables::RestoreInfo;
using tables::RestoreInfoPtr;

RestoreInfoPtr NewRecord(support::Runtime& rt, std::string_view name) {
  RestoreInfoPtr info = tables::AllocateRestoreInfo(rt);
  if (info && tables::SetRestoreInfoName(rt, *info, name)) return info;
  // Given back before the message, which may want memory of its own.
  info.Reset();
  rt.ShowMessage(support::kMsgNoMemory);
  return {};
}

// Opens the file and takes its length and its time and date.
bool OpenAndMeasure(support::Runtime& rt, RestoreInfo& info) {
  // A file that has gone since the checker listed it simply gets no record;
  // one that is there but cannot be opened would lose its record without a
  // word.
  if (support::OpenForRead(rt, info.name, info.handle) != 0) {
    if (support::GetAttributes(rt, info.name) >= 0) rt.ShowMessage(support::kMsgOpenForRead);
    return false;
  }
  if (support::GetFileLength(rt, info.handle, info.fileLength) != 0) return false;
  // A file of 2 GB or more has a length that the record's signed 32-bit
  // field cannot hold; it is refused as a length that cannot be taken.
  if (info.fileLength < 0) {
    rt.ShowMessage(support::kMsgFileLength);
    return false;
  }
  return support::GetFileStamp(rt, info.handle, info.stamp) == 0;
}

// Block 0: the head, read now, since the structure values come from it.
bool ReadHead(support::Runtime& rt, RestoreInfo& info, int32_t headSize) {
  RestoreBlock& head = info.blocks[0];
  if (!tables::AllocateBlockData(rt, head, headSize)) return false;
  head.span = headSize;
  info.blockCount = 1;
  return support::ReadExact(rt, info.handle, head.data, static_cast<uint32_t>(headSize)) == 0;
}

void TakeStructureValues(RestoreInfo& info) {
  const std::span<const uint8_t> head(info.blocks[0].data, kHeadSize);
  if (StartsWithMz(head)) {
    info.entryOffset = ExeEntryOffset(head);
    info.imageEnd = ExeImageEnd(head, info.fileLength);
    info.headerSize = ExeHeaderSize(head);
  } else {
    info.entryOffset = ComEntryOffset(head);
    info.imageEnd = info.fileLength;
    info.headerSize = 0;
  }
  info.imageEnd = std::min(info.imageEnd, info.fileLength);
}

bool EntryInsideImage(const RestoreInfo& info) {
  return info.entryOffset <= info.imageEnd - 1;
}

void AppendVerbatim(RestoreInfo& info, int32_t offset, int32_t length) {
  RestoreBlock* block = AppendBlock(info);
  block->fileOffset = offset;
  block->dataLength = block->span = length;
}

// The entry block and, when wanted, the header block; then the head's bytes
// go back to the heap (they are read again with the merged block) and the
// blocks are put in order and merged.
void LayOutVerbatimBlocks(support::Runtime& rt, RestoreInfo& info, bool keepExeHeader) {
  AppendVerbatim(info, info.entryOffset,
                 std::min(kEntryBlockLength, info.fileLength - info.entryOffset));
  const std::span<const uint8_t> head(info.blocks[0].data, kHeadSize);
  if (keepExeHeader && StartsWithMz(head) && info.headerSize > kHeadSize)
    AppendVerbatim(info, kHeadSize, std::min(info.headerSize - kHeadSize, kMaxHeaderBlock));
  rt.heap().Release(info.blocks[0].data);
  info.blocks[0].data = nullptr;
  SortBlocks(info);
  MergeBlocks(info);
}

// The gap after each block, as Flt_Blk will visit them.
template <typename Visit>
bool ForEachGap(const RestoreInfo& info, int16_t count, Visit visit) {
  for (int16_t i = 0; i < count; ++i) {
    const int32_t end = RegionEnd(info.blocks[i]);
    const int32_t next = i < count - 1 ? RegionStart(info.blocks[i + 1]) : info.fileLength;
    if (!visit(end, next)) return false;
  }
  return true;
}

void WatchGaps(const RestoreInfo& info, GapScanner& scanner) {
  ForEachGap(info, info.blockCount, [&](int32_t end, int32_t next) {
    if (next < end) return false;
    if (int64_t{next} - end > kSampleSize) scanner.AddGap(end, next);
    return true;
  });
}

// Covers the gaps between the regions; the blocks it appends lie beyond the
// ones it visits.
int16_t Flt_Blk(support::Runtime& rt, RestoreInfo& info, const GapScanner& scanner) {
  const bool covered = ForEachGap(info, info.blockCount, [&](int32_t end, int32_t next) {
    if (next < end) {
      rt.ShowMessage(ui::kMsgFltBlkError);
      return false;
    }
    if (next == end) return true;
    return FindAnchor(rt, info, end, next, scanner.Find(end, next)) == 0;
  });
  return covered ? 0 : 1;
}

}  // namespace

int16_t ReadBlockData(support::Runtime& rt, RestoreInfo& info) {
  for (int16_t i = 0; i < info.blockCount; ++i) {
    RestoreBlock& block = info.blocks[i];
    if (block.data) continue;
    if (!tables::AllocateBlockData(rt, block, block.dataLength)) {
      rt.ShowMessage(support::kMsgNoMemory);
      return 1;
    }
    if (support::SeekTo(rt, info.handle, static_cast<uint32_t>(block.fileOffset)) != 0 ||
        support::ReadExact(rt, info.handle, block.data, static_cast<uint32_t>(block.dataLength)))
      return 1;
  }
  return 0;
}

RestoreInfoPtr CaptureRestoreInfo(support::Runtime& rt, std::string_view name) {
  name = name.substr(0, name.find('\0'));
  if (name.size() >= kMaxCaptureName) {
    rt.ShowMessage(ui::kMsgNameTooLong);
    return {};
  }
  RestoreInfoPtr info = NewRecord(rt, name);
  if (!info) return {};
  if (!OpenAndMeasure(rt, *info)) return {};
  if (info->fileLength == 0) {
    rt.ShowMessage(ui::kMsgZeroLength);
    return {};
  }

  const bool batch = IsBatchFile(name) != 0;
  if (batch && info->fileLength > kMaxBatchLength) return {};
  const int32_t headSize = batch ? info->fileLength : std::min(info->fileLength, kHeadSize);
  if (!ReadHead(rt, *info, headSize)) return {};

  // The block layout depends on the head alone, so it is settled before the
  // sums pass, which can then look for the anchors as the bytes go by.
  const bool analyse = !batch && info->fileLength > kHeadSize;
  bool entryValid = false;
  GapScanner scanner;
  if (analyse) {
    TakeStructureValues(*info);
    entryValid = EntryInsideImage(*info);
    if (entryValid) {
      LayOutVerbatimBlocks(rt, *info, rt.settings.keepExeHeader != 0);
      WatchGaps(*info, scanner);
    }
  }

  FileSums sums;
  if (ComputeFileSums(rt, info->handle, info->fileLength, sums, entryValid ? &scanner : nullptr))
    return {};
  info->wholeSum = sums.whole;
  info->wordSum = sums.word;
  info->indexedSum = sums.indexed;
  if (!analyse) return info;

  if (!entryValid) {
    rt.ShowMessage(ui::kMsgBadExeStructure);
    return {};
  }
  if (Flt_Blk(rt, *info, scanner) != 0) return {};
  SortBlocks(*info);
  if (ReadBlockData(rt, *info) != 0) return {};
  return info;
}

}  // namespace ravex::analysis
