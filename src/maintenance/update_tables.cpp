#include "maintenance/update_tables.h"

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
int16_t RequestInNormalMode(Pass& p, bool firstCommand) {
  while (p.choice == 0 && p.w.rt.stopCode == 0)
    p.choice = ui::ShowChoice(p.w.ui, ui::kChoiceRestorationRequest);
  if (p.choice == kRequestReboot) return kUpdateReboot;
  if (p.choice == kRequestEndWork) return support::kStopProgram;
  if (p.choice == kRequestDoNotProcess || p.declined) {
    p.declined = true;
    if (firstCommand) transfer::DeleteSideFile(p.w.rt, p.w.side);
    if (transfer::SkipItemList(p.w.reader) != 0) return kUpdateError;
  }
  // Interrupted before an answer: the items stay unread and the next command
  // check ends the pass with the StopCode.
  return 0;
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
int16_t HandleLastRequest(Pass& p) {
  CollectRequestItems(p.w);
  int16_t outcome = kUpdateRequestHandled;
  if (transfer::RCMD(p.w.reader) != transfer::kEndOfFile) {
    p.w.rt.ShowMessage(ui::kMsgRequestNotLast);
    outcome = kUpdateRequestNotLast;
  }
  if (const int16_t r = Interruption(p.w); r != 0) return r;
  if (ListRewind(p.w.list) == 0) {
    p.w.rt.ShowMessage(ui::kMsgRequestWithoutExecutables);
    p.w.rt.requestFound = 1;
    return outcome;
  }
  p.window.Close();
  if (!p.w.restoration) return kUpdateError;
  ListOfRequest items(p.w.list);
  const int16_t r =
      transfer::HandleRestoreRequest(p.w.ui, p.w.side, items, p.oldTable, p.w.restoration);
  if (r == 0) return outcome;
  if (r == support::kStopDisk || r == support::kStopProgram) return r;
  return kUpdateRequestFailed;
}

int16_t FinishNormalPass(Pass& p) {
  p.window.Close();
  if (ListRewind(p.w.list) == 0) return kUpdateNothingToChange;
  const int16_t hint =
      p.tableType == tables::kPersonalTables ? kHintUpdatePersonal : kHintUpdateGeneral;
  ui::ShowHint(p.w.ui, hint);
  return RebuildTable(p.w, p.oldTable, p.newTable, hint);
}

// One command of the main pass; true when the pass ends, with result set.
bool Command(Pass& p, int16_t c, bool first, int16_t& result) {
  switch (c) {
    case transfer::kEndOfFile:
      if (first) {
        result = kUpdateNothingToChange;
      } else if (p.restorationMode) {
        p.window.Close();
        result = kUpdateError;
      } else {
        result = FinishNormalPass(p);
      }
      return true;
    case transfer::kCmdBatch:
      if (MergeChangeBatch(p.w) == 0) return false;
      result = kUpdateError;
      return true;
    case transfer::kCmdRequest:
      if (p.restorationMode) {
        ++p.requests;
        if (p.requests >= p.target) {
          result = HandleLastRequest(p);
          return true;
        }
        if (transfer::SkipItemList(p.w.reader) == 0) return false;
        result = kUpdateError;
        return true;
      }
      result = RequestInNormalMode(p, first);
      return result != 0;
    case transfer::kCmdZeroTable:
      if (first) {
        p.w.rt.ShowMessage(ui::kMsgTransferBadStructure);
        result = kUpdateError;
        return true;
      }
      [[fallthrough]];
    default:
      transfer::ReportRcmdError(p.w.rt, c);
      result = kUpdateError;
      return true;
  }
}

int16_t MainPass(Pass& p) {
  for (bool first = true;; first = false) {
    if (!first) {
      if (const int16_t r = Interruption(p.w); r != 0) return r;
      ui::ShowFreeMemory(p.w.ui);
    }
    int16_t result = 0;
    if (Command(p, transfer::RCMD(p.w.reader), first, result)) return result;
  }
}

// Before anything is read: which request to handle, or what the user wants
// done with requests.  False when the driver is to end with result.
bool SettleRequests(Pass& p, int16_t& result) {
  const int16_t n = PrescanRequests(p.w);
  if (p.restorationMode) {
    if (n == kPrescanZeroTable) p.w.rt.ShowMessage(ui::kMsgTransferBadStructure);
    if (n == kPrescanZeroTable || n == kPrescanFailed) {
      result = kUpdateError;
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

int16_t UpdateTables(Workspace& w, bool restorationMode, int16_t tableType) {
  if (const int16_t r = Interruption(w); r != 0) return r;
  AnalysisWindow window(w.ui);
  if (!window.Open()) {
    w.rt.ShowMessage(support::kMsgNoMemory);
    return kUpdateError;
  }
  ui::ShowHint(w.ui, ui::kHintReadingTransfer);
  Pass p{w, window, w.oldTable, w.newTable, restorationMode, tableType};
  int16_t result = 0;
  if (!SettleRequests(p, result)) return result;
  ListOpen(w.list);
  ui::ShowFreeMemory(w.ui);
  result = MainPass(p);
  ListClear(w.list);
  return result;
}

}  // namespace ravex::maintenance
