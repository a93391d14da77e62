#include "maintenance/update_tables.h"

#include <optional>

#include "maintenance/rebuild_table.h"
#include "tables/table_names.h"
#include "ui/choice.h"
#include "ui/poll.h"
#include "ui/progress.h"
#include "ui/resource_ids.h"
#include "ui/status_line.h"
#include "ui/window.h"

namespace ravex::maintenance {

namespace {

struct Pass {
  Workspace& w;
  AnalysisWindow& window;
  tables::TableContext& oldTable;
  tables::TableContext& newTable;
  bool restorationMode;
  int16_t tableType;
  int16_t target = 0;     // the request to handle (restoration mode)
  int16_t requests = 0;   // requests seen so far
  int choice = 0;         // the answer to the request question (normal mode)
  bool declined = false;  // requests are skipped from now on
};

// In normal mode a request is only asked about; see kRequest* for the answers.
// Empty when the pass goes on.
std::optional<UpdateResult> RequestInNormalMode(Pass& p, bool firstCommand) {
  while (p.choice == 0 && p.w.rt.stopCode == 0)
    p.choice = ui::ShowChoice(p.w.ui, ui::kChoiceRestorationRequest);
  if (p.choice == kRequestReboot) return UpdateResult::kReboot;
  if (p.choice == kRequestEndWork) return UpdateResult::kStopProgram;
  if (p.choice == kRequestDoNotProcess || p.declined) {
    p.declined = true;
    if (firstCommand) transfer::DeleteSideFile(p.w.rt, p.w.side);
    if (transfer::SkipItemList(p.w.reader) != 0) return UpdateResult::kError;
  }
  // Interrupted before an answer: the items stay unread and the next command
  // check ends the pass with the StopCode.
  return std::nullopt;
}

// The ChangeList as the request handling walks it.
class ListOfRequest : public transfer::RequestItems {
 public:
  explicit ListOfRequest(ChangeList& list) : list_(list) {}
  int32_t Rewind() override { return ListRewind(list_); }
  transfer::TransferItem* Next() override { return ListNext(list_); }
  void Clear() override { ListClear(list_); }

 private:
  ChangeList& list_;
};

// Hands the restoration request over once its files are in the ChangeList.
UpdateResult HandleLastRequest(Pass& p) {
  CollectRequestItems(p.w);
  UpdateResult outcome = UpdateResult::kRequestHandled;
  if (transfer::RCMD(p.w.reader) != transfer::kEndOfFile) {
    p.w.rt.ShowMessage(ui::kMsgRequestNotLast);
    outcome = UpdateResult::kRequestNotLast;
  }
  if (const int16_t r = Interruption(p.w); r != 0) return Stopped<UpdateResult>(r);
  if (ListRewind(p.w.list) == 0) {
    p.w.rt.ShowMessage(ui::kMsgRequestWithoutExecutables);
    p.w.rt.requestFound = 1;
    return outcome;
  }
  p.window.Close();
  if (!p.w.restoration) return UpdateResult::kError;
  ListOfRequest items(p.w.list);
  const int16_t r =
      transfer::HandleRestoreRequest(p.w.ui, p.w.side, items, p.oldTable, p.w.restoration);
  if (r == 0) return outcome;
  if (r == support::kStopDisk || r == support::kStopProgram) return Stopped<UpdateResult>(r);
  return UpdateResult::kRequestFailed;
}

UpdateResult FinishNormalPass(Pass& p) {
  p.window.Close();
  if (ListRewind(p.w.list) == 0) return UpdateResult::kNothingToChange;
  const int16_t hint =
      p.tableType == tables::kPersonalTables ? kHintUpdatePersonal : kHintUpdateGeneral;
  ui::ShowHint(p.w.ui, hint);
  // The merge's results (complete, last capture failed, error, write failed,
  // a StopCode) are this driver's own, value for value.
  return static_cast<UpdateResult>(RebuildTable(p.w, p.oldTable, p.newTable, hint));
}

// One command of the main pass; true when the pass ends, with result set.
bool Command(Pass& p, int16_t c, bool first, UpdateResult& result) {
  switch (c) {
    case transfer::kEndOfFile:
      if (first) {
        result = UpdateResult::kNothingToChange;
      } else if (p.restorationMode) {
        p.window.Close();
        result = UpdateResult::kError;
      } else {
        result = FinishNormalPass(p);
      }
      return true;
    case transfer::kCmdBatch:
      if (MergeChangeBatch(p.w) == 0) return false;
      result = UpdateResult::kError;
      return true;
    case transfer::kCmdRequest:
      if (p.restorationMode) {
        ++p.requests;
        if (p.requests >= p.target) {
          result = HandleLastRequest(p);
          return true;
        }
        if (transfer::SkipItemList(p.w.reader) == 0) return false;
        result = UpdateResult::kError;
        return true;
      }
      if (const std::optional<UpdateResult> end = RequestInNormalMode(p, first)) {
        result = *end;
        return true;
      }
      return false;
    case transfer::kCmdZeroTable:
      if (first) {
        p.w.rt.ShowMessage(ui::kMsgTransferBadStructure);
        result = UpdateResult::kError;
        return true;
      }
      [[fallthrough]];
    default:
      transfer::ReportRcmdError(p.w.rt, c);
      result = UpdateResult::kError;
      return true;
  }
}

UpdateResult MainPass(Pass& p) {
  for (bool first = true;; first = false) {
    if (!first) {
      if (const int16_t r = Interruption(p.w); r != 0) return Stopped<UpdateResult>(r);
      ui::ShowFreeMemory(p.w.ui);
    }
    UpdateResult result = UpdateResult::kComplete;
    if (Command(p, transfer::RCMD(p.w.reader), first, result)) return result;
  }
}

// Before anything is read: which request to handle, or what the user wants
// done with requests.  False when the driver is to end with result.
bool SettleRequests(Pass& p, UpdateResult& result) {
  const int16_t n = PrescanRequests(p.w);
  if (p.restorationMode) {
    if (n == kPrescanZeroTable) p.w.rt.ShowMessage(ui::kMsgTransferBadStructure);
    if (n == kPrescanZeroTable || n == kPrescanFailed) {
      result = UpdateResult::kError;
      return false;
    }
    p.target = static_cast<int16_t>(n < 0 ? -n : n);
    return true;
  }
  if (n != 0 && n != kPrescanFailed && n != kPrescanZeroTable)
    p.choice = ui::ShowChoice(p.w.ui, ui::kChoiceRestorationRequest);
  return true;
}

}  // namespace

UpdateResult UpdateTables(Workspace& w, bool restorationMode, int16_t tableType) {
  if (const int16_t r = Interruption(w); r != 0) return Stopped<UpdateResult>(r);
  AnalysisWindow window(w.ui);
  if (!window.Open()) {
    w.rt.ShowMessage(support::kMsgNoMemory);
    return UpdateResult::kError;
  }
  ui::ShowHint(w.ui, ui::kHintReadingTransfer);
  Pass p{w, window, w.oldTable, w.newTable, restorationMode, tableType};
  UpdateResult result = UpdateResult::kComplete;
  if (!SettleRequests(p, result)) return result;
  ListOpen(w.list);
  ui::ShowFreeMemory(w.ui);
  result = MainPass(p);
  ListClear(w.list);
  return result;
}

}  // namespace ravex::maintenance
