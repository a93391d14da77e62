// Opening and closing the TransferFile, and its attributes.
#include <cstring>

#include "support/byte_io.h"
#include "support/file_ops.h"
#include "transfer/transfer_reader.h"

namespace ravex::transfer {

namespace {

StateStamp StampAt(const uint8_t* p) {
  StateStamp s;
  s.state = support::GetU16(p + kStampStateOffset);
  for (std::size_t i = 0; i < s.carried.size(); ++i) s.carried[i] = p[kStampCarriedOffset + i];
  return s;
}

void PutStamp(uint8_t* p, const StateStamp& s) {
  support::PutU16(p + kStampStateOffset, s.state);
  for (std::size_t i = 0; i < s.carried.size(); ++i) p[kStampCarriedOffset + i] = s.carried[i];
}

// Every way out of an open attempt that got as far as the handle.
TransferOpenResult GiveUpOpen(TransferReader& tr, std::string_view path,
                              TransferOpenResult result) {
  support::CloseFile(tr.rt, tr.handle);
  if (tr.readOnly) support::SetReadOnly(tr.rt, path);
  tr.readOnly = false;
  return result;
}

bool KeepPathCopy(TransferReader& tr, std::string_view path) {
  auto* copy = static_cast<char*>(tr.rt.heap().Allocate(static_cast<uint32_t>(path.size() + 1)));
  if (!copy) return false;
  if (!path.empty()) std::memcpy(copy, path.data(), path.size());
  copy[path.size()] = '\0';
  tr.pathCopy = copy;
  return true;
}

void ResetReading(TransferReader& tr) {
  tr.notLoaded = tr.fileLength - kTransferHeaderSize;
  tr.cursor = 0;
  tr.buffered = 0;
  tr.requestCount = 0;
  tr.firstRequestOffset = 0;
}

// DOS cuts a file with a write of zero bytes at the position.
bool CutAt(TransferReader& tr, uint32_t position) {
  if (support::SeekTo(tr.rt, tr.handle, position) != 0) return false;
  return support::WriteExact(tr.rt, tr.handle, nullptr, 0) == 0;
}

// The file is cut to its header before the stamps are written.  Cut short
// in between, it still reads as the unprocessed changes b to c (only their
// list is gone, and a run that finds them already done needs no list); the
// other way round, stamps c, c with the batches still behind them would read
// as a restoration request.
bool MarkProcessed(TransferReader& tr) {
  std::array<uint8_t, kTransferHeaderSize> header{};
  PutStamp(header.data() + kBaseStampOffset, tr.current);
  PutStamp(header.data() + kCurrentStampOffset, tr.current);
  if (!CutAt(tr, kTransferHeaderSize)) return false;
  if (support::SeekTo(tr.rt, tr.handle, 0) != 0) return false;
  return support::WriteExact(tr.rt, tr.handle, header.data(), kTransferHeaderSize) == 0;
}

}  // namespace

TransferReader::~TransferReader() {
  if (IsOpen()) CloseTransferFile(*this, kLeaveUnchanged);
}

TransferOpenResult OpenTransferFile(TransferReader& tr, std::string_view path) {
  if (tr.IsOpen()) return TransferOpenResult::kAlreadyOpen;
  const int16_t readOnly = support::IsReadOnly(tr.rt, path);
  if (readOnly < 0) return TransferOpenResult::kCannotOpen;
  tr.readOnly = readOnly == 1;
  if (tr.readOnly) support::ClearReadOnly(tr.rt, path);

  int16_t handle = support::kNoHandle;
  if (support::OpenForUpdate(tr.rt, path, handle) != 0 || handle == support::kNoHandle) {
    if (tr.readOnly) support::SetReadOnly(tr.rt, path);
    tr.readOnly = false;
    return TransferOpenResult::kCannotOpen;
  }
  tr.handle = handle;

  int32_t length = -1;
  if (support::GetFileLength(tr.rt, tr.handle, length) != 0 || length < 0)
    return GiveUpOpen(tr, path, TransferOpenResult::kLengthUnknown);
  std::array<uint8_t, kTransferHeaderSize> header{};
  if (static_cast<uint32_t>(length) < kTransferHeaderSize ||
      support::ReadExact(tr.rt, tr.handle, header.data(), kTransferHeaderSize) != 0)
    return GiveUpOpen(tr, path, TransferOpenResult::kNoHeader);

  tr.base = StampAt(header.data() + kBaseStampOffset);
  tr.current = StampAt(header.data() + kCurrentStampOffset);
  tr.fileLength = static_cast<uint32_t>(length);
  ResetReading(tr);
  if (!KeepPathCopy(tr, path)) return GiveUpOpen(tr, path, TransferOpenResult::kNoMemoryForPath);
  return TransferOpenResult::kOpened;
}

int16_t CloseTransferFile(TransferReader& tr, int16_t mode) {
  if (!tr.IsOpen()) return 1;
  bool ok = true;
  if (mode == kMarkProcessed) {
    ok = MarkProcessed(tr);
  } else if (mode == kCutRequests && tr.requestCount > 0) {
    ok = CutAt(tr, tr.firstRequestOffset);
  }
  support::CloseFile(tr.rt, tr.handle);
  if (tr.readOnly && tr.pathCopy) support::SetReadOnly(tr.rt, tr.pathCopy);
  tr.readOnly = false;
  tr.rt.heap().Release(tr.pathCopy);
  tr.pathCopy = nullptr;
  tr.cursor = 0;
  tr.buffered = 0;
  tr.notLoaded = 0;
  return ok ? 0 : 1;
}

int16_t TransferHasRecords(const TransferReader& tr) {
  if (tr.buffered != 0) return -1;
  return tr.fileLength != kTransferHeaderSize ? 1 : 0;
}

std::string_view TransferFilePath(const TransferReader& tr) {
  if (!tr.IsOpen() || !tr.pathCopy) return {};
  return tr.pathCopy;
}

char TransferFileDrive(const TransferReader& tr) {
  const std::string_view path = TransferFilePath(tr);
  char d = static_cast<char>('A' + tr.rt.dos().CurrentDrive());
  if (tr.describedDrive != 0) {
    d = tr.describedDrive;
  } else if (path.size() >= 2 && path[1] == ':') {
    d = path[0];
  }
  if (d >= 'a' && d <= 'z') d = static_cast<char>(d - 'a' + 'A');
  return d;
}

int16_t IsTransferFileHidden(support::Runtime& rt, std::string_view path) {
  return support::IsHidden(rt, path);
}

int16_t HideTransferFile(support::Runtime& rt, std::string_view path) {
  return support::SetHidden(rt, path) == 0 ? 0 : 1;
}

}  // namespace ravex::transfer
