// A first pass over the TransferFile that counts the restoration requests,
// so that the question about them comes before anything is read, and the
// request to handle is known when the main pass meets it.
#include <cstring>

#include "maintenance/update_tables.h"

namespace ravex::maintenance {

namespace {

char* CopyPath(support::Runtime& rt, std::string_view path) {
  auto* copy = static_cast<char*>(rt.heap().Allocate(static_cast<uint32_t>(path.size() + 1)));
  if (!copy) return nullptr;
  if (!path.empty()) std::memcpy(copy, path.data(), path.size());
  copy[path.size()] = '\0';
  return copy;
}

}  // namespace

int16_t ReopenTransferFile(Workspace& w, char* path) {
  const int16_t closed = transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);
  const transfer::TransferOpenResult opened = transfer::OpenTransferFile(w.reader, path);
  w.rt.heap().Release(path);
  return closed != 0 || opened != transfer::TransferOpenResult::kOpened ? -1 : 0;
}

int16_t PrescanRequests(Workspace& w) {
  const std::string_view path = transfer::TransferFilePath(w.reader);
  if (path.empty()) return kPrescanFailed;
  char* copy = CopyPath(w.rt, path);
  if (!copy) return kPrescanFailed;

  int16_t requests = 0;
  for (;;) {
    const int16_t c = transfer::RCMD(w.reader);
    switch (c) {
      case transfer::kEndOfFile:
        ReopenTransferFile(w, copy);
        return requests;
      case transfer::kCmdBatch:
        if (requests != 0) {
          ReopenTransferFile(w, copy);
          return static_cast<int16_t>(-requests);
        }
        [[fallthrough]];
      case transfer::kCmdRequest:
        if (transfer::SkipItemList(w.reader) != 0) {
          ReopenTransferFile(w, copy);
          return kPrescanFailed;
        }
        if (c == transfer::kCmdRequest && requests < INT16_MAX) ++requests;
        break;
      case transfer::kCmdZeroTable:
        ReopenTransferFile(w, copy);
        return kPrescanZeroTable;
      default:
        transfer::ReportRcmdError(w.rt, c);
        ReopenTransferFile(w, copy);
        return kPrescanFailed;
    }
  }
}

}  // namespace ravex::maintenance
