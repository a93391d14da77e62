// A first pass over the TransferFile that counts the restoration requests,
// so that the question about them comes before anything is read, and the
// request to handle is known when the main pass meets it.
#include <cstring>

#include "maintenance/update_tables.h"
#include "platform/heap.h"

namespace ravex::maintenance {

namespace {

platform::HeapBlock CopyPath(support::Runtime& rt, std::string_view path) {
  platform::HeapBlock copy(rt.heap(), static_cast<uint32_t>(path.size() + 1));
  if (!copy) return copy;
  if (!path.empty()) std::memcpy(copy.As<char>(), path.data(), path.size());
  copy.As<char>()[path.size()] = '\0';
  return copy;
}

}  // namespace

int16_t ReopenTransferFile(Workspace& w, const char* path) {
  const int16_t closed = transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);
  const transfer::TransferOpenResult opened = transfer::OpenTransferFile(w.reader, path);
  return closed != 0 || opened != transfer::TransferOpenResult::kOpened ? -1 : 0;
}

int16_t PrescanRequests(Workspace& w) {
  const std::string_view path = transfer::TransferFilePath(w.reader);
  if (path.empty()) return kPrescanFailed;
  // Given back when the prescan returns, after the file was opened again.
  const platform::HeapBlock copy = CopyPath(w.rt, path);
  if (!copy) return kPrescanFailed;

  int16_t requests = 0;
  for (;;) {
    const int16_t c = transfer::RCMD(w.reader);
    switch (c) {
      case transfer::kEndOfFile:
        ReopenTransferFile(w, copy.As<char>());
        return requests;
      case transfer::kCmdBatch:
        if (requests != 0) {
          ReopenTransferFile(w, copy.As<char>());
          return static_cast<int16_t>(-requests);
        }
        [[fallthrough]];
      case transfer::kCmdRequest:
        if (transfer::SkipItemList(w.reader) != 0) {
          ReopenTransferFile(w, copy.As<char>());
          return kPrescanFailed;
        }
        if (c == transfer::kCmdRequest && requests < INT16_MAX) ++requests;
        break;
      case transfer::kCmdZeroTable:
        ReopenTransferFile(w, copy.As<char>());
        return kPrescanZeroTable;
      default:
        transfer::ReportRcmdError(w.rt, c);
        ReopenTransferFile(w, copy.As<char>());
        return kPrescanFailed;
    }
  }
}

}  // namespace ravex::maintenance
