/*
 * Builds a new table from scratch out of the TransferFile. CreateTables first checks whether to
 * proceed, then opens the analysis window and runs CreateInWindow. CreateInWindow rejects any
 * restoration request found by the prescan, reads past the batches before Z, and requires a B
 * right after Z. It then fills the ChangeList with the qualifying additions of that full listing
 * and folds in later batches until end of file. CaptureAllFiles finally writes one record per
 * entry into newTable under a progress screen. The list is cleared on every outcome.
 */
#include "maintenance/create_tables.h"

#include <string>

#include "analysis/capture.h"
#include "analysis/classify.h"
#include "maintenance/update_tables.h"
#include "tables/table_names.h"
#include "ui/choice.h"
#include "ui/poll.h"
#include "ui/progress.h"
#include "ui/resource_ids.h"
#include "ui/status_line.h"
#include "ui/window.h"

namespace ravex::maintenance {

namespace {

using transfer::TransferItem;

inline constexpr int kChoiceCreateNow = 2;

// False when the user leaves the creation to the Windows edition.
bool CreationWanted(Workspace& w) {
  // The question comes only while askWindowsEdition is set and WindowsEditionPresent returns
  // exactly 1. Clearing the flag at the end means it is asked once per workspace.
  if (!w.askWindowsEdition || WindowsEditionPresent(w.rt) != 1) return true;
  // Any answer other than kChoiceCreateNow sets the program StopCode and ends the creation.
  if (ui::ShowChoice(w.ui, ui::kChoiceCreateTablesNow) != kChoiceCreateNow) {
    w.rt.stopCode = support::kStopProgram;
    return false;
  }
  w.askWindowsEdition = false;
  return true;
}

// Changes listed before the full listing do not matter: they are read past.
int16_t DropBatch(Workspace& w) {
  for (;;) {
    transfer::TransferItemPtr item;
    const int16_t r = NextListedItem(w, item);
    // A result of 1 is the end of the batch and maps to 0; any other nonzero result maps to -1.
    // Each item is released when it leaves scope.
    if (r != 0) return r == 1 ? 0 : -1;
    ui::ShowProgressName(w.ui, item->NameView());
  }
}

// A command where the full listing should come: the message it deserves.
int16_t Misplaced(Workspace& w, int16_t c) {
  if (c == transfer::kEndOfFile) {
    w.rt.ShowMessage(ui::kMsgOnlyFullCreation);
  } else if (c == transfer::kCmdRequest) {
    w.rt.ShowMessage(ui::kMsgRequestInCreation);
  } else {
    // Every other command code goes to ReportRcmdError.
    transfer::ReportRcmdError(w.rt, c);
  }
  return -1;
}

// Reads up to and including the B command after Z.  0, or -1 (shown).
int16_t FindFullList(Workspace& w) {
  for (;;) {
    const int16_t c = transfer::RCMD(w.reader);
    if (c == transfer::kCmdZeroTable) break;
    // Only B commands may come before Z; their items are read and dropped.
    if (c != transfer::kCmdBatch) return Misplaced(w, c);
    if (DropBatch(w) != 0) return -1;
  }
  const int16_t c = transfer::RCMD(w.reader);
  // The command right after Z must be B, because it carries the full listing.
  return c == transfer::kCmdBatch ? 0 : Misplaced(w, c);
}

// The batches after the full listing, then the capture.
CreateResult ReadLaterBatches(Workspace& w, AnalysisWindow& window, tables::TableContext& newTable,
                              int16_t tableType) {
  for (;;) {
    ui::ShowFreeMemory(w.ui);
    const int16_t c = transfer::RCMD(w.reader);
    if (c == transfer::kEndOfFile) {
      window.Close();
      const int16_t hint =
          tableType == tables::kPersonalTables ? kHintCreatePersonal : kHintCreateGeneral;
      ui::ShowHint(w.ui, hint);
      // The window closes before the capture, and the capture's result becomes the creation's
      // result.
      return CaptureAllFiles(w, newTable, hint);
    }
    if (c == transfer::kCmdBatch) {
      // kWholeDisk makes the merge drop deletions of unlisted files and turn every other unlisted
      // file into an addition.
      if (MergeChangeBatch(w, ListHolds::kWholeDisk) != 0) return CreateResult::kError;
      if (const int16_t r = Interruption(w); r != 0) return Stopped<CreateResult>(r);
      continue;
    }
    if (c == transfer::kCmdRequest) {
      w.rt.ShowMessage(ui::kMsgRequestInCreation);
    } else {
      transfer::ReportRcmdError(w.rt, c);
    }
    return CreateResult::kError;
  }
}

CreateResult CreateInWindow(Workspace& w, AnalysisWindow& window, tables::TableContext& newTable,
                            int16_t tableType) {
  const int16_t n = PrescanRequests(w);
  // Any prescan count other than zero or its two failure codes means a request is present, which a
  // creation does not accept. A failed prescan goes on, and FindFullList reports whatever it
  // meets.
  if (n != 0 && n != kPrescanFailed && n != kPrescanZeroTable) {
    w.rt.ShowMessage(ui::kMsgRequestInCreation);
    return CreateResult::kError;
  }
  if (FindFullList(w) != 0) return CreateResult::kError;
  if (const int16_t r = Interruption(w); r != 0) return Stopped<CreateResult>(r);
  ListOpen(w.list);
  ui::ShowFreeMemory(w.ui);
  if (ReadFullList(w) != 0)
    return w.rt.stopCode != 0 ? Stopped<CreateResult>(w.rt.stopCode) : CreateResult::kError;
  if (const int16_t r = Interruption(w); r != 0) return Stopped<CreateResult>(r);
  return ReadLaterBatches(w, window, newTable, tableType);
}

}  // namespace

CreateResult CreateTables(Workspace& w, tables::TableContext& newTable, int16_t tableType) {
  if (!CreationWanted(w)) return CreateResult::kStopProgram;
  ui::ShowHint(w.ui, ui::kHintReadingTransfer);
  AnalysisWindow window(w.ui);
  if (!window.Open()) {
    w.rt.ShowMessage(support::kMsgNoMemory);
    return CreateResult::kError;
  }
  const CreateResult result = CreateInWindow(w, window, newTable, tableType);
  if (w.list.open) ListClear(w.list);
  return result;
}

int16_t ReadFullList(Workspace& w) {
  for (;;) {
    transfer::TransferItemPtr item;
    const int16_t r = transfer::RITEM(w.reader, item);
    if (r == transfer::kEndOfList) return 0;
    ui::ShowFreeMemory(w.ui);
    // The StopCode is overwritten with each poll result, and polling comes before the read-error
    // check. An interruption therefore wins over a bad item.
    w.rt.stopCode = ui::PollKeyboard(w.ui);
    if (w.rt.stopCode != 0) return 1;
    if (r != 0) {
      transfer::ReportRitemError(w.rt, r);
      return 1;
    }
    ui::ShowProgressName(w.ui, item->NameView());
    // Here the item goes back before the message, which may take memory.
    if (item->kind != 'A') {
      item.Reset();
      w.rt.ShowMessage(ui::kMsgNotAnAddition);
      return 1;
    }
    std::string name(item->NameView());
    // Files that do not qualify are dropped, and their item is released at the end of the
    // iteration.
    if (analysis::QualifiesForTable(w.rt, name) == 0) continue;
    if (const int16_t inserted = ListInsert(w.list, item); inserted != kListDone) {
      // A refused insertion leaves the item with the caller, so it is released before the message.
      item.Reset();
      ReportListError(w.rt, inserted);
      return 1;
    }
  }
}

uint32_t ListSizeTotal(Workspace& w) {
  uint32_t total = 0;
  // The loop runs once per entry counted by ListRewind, and the sum wraps at 32 bits. Items of 3
  // and 5 bytes give 8.
  for (int32_t n = ListRewind(w.list); n > 0; --n)
    if (const TransferItem* item = ListNext(w.list)) total += item->size;
  return total;
}

CreateResult CaptureAllFiles(Workspace& w, tables::TableContext& newTable, int16_t hint) {
  if (ui::OpenProgressScreen(w.ui, ListSizeTotal(w), 0, ui::kProgressCreate) != 0) {
    w.rt.ShowMessage(support::kMsgNoMemory);
    return CreateResult::kNoMemoryForProgress;
  }
  // The rewind both counts the entries and puts the cursor on the first one for the loop.
  int32_t n = ListRewind(w.list);
  bool missing = false;
  CreateResult result = CreateResult::kComplete;
  while (n > 0 && result == CreateResult::kComplete) {
    if (const int16_t r = Interruption(w); r != 0) {
      ui::CloseProgressScreen(w.ui);
      return Stopped<CreateResult>(r);
    }
    const TransferItem* item = ListNext(w.list);
    // A null before n reaches zero means the walk ended early.
    if (!item) {
      result = CreateResult::kError;
      break;
    }
    if (item->kind != 'A') {
      // Merging a full listing leaves additions only; anything else means
      // the list is not what it should be, and the user has to know why no
      // table comes.
      w.rt.ShowMessage(ui::kMsgBadTransferState);
      result = CreateResult::kNotAnAddition;
      break;
    }
    ui::ShowHint(w.ui, hint);
    ui::AddRecentFile(w.ui, item->NameView(), item->size);
    if (const tables::RestoreInfoPtr info = analysis::CaptureRestoreInfo(w.rt, item->NameView())) {
      if (tables::WriteTableRecord(w.rt, newTable, *info) != 0) result = CreateResult::kWriteFailed;
    } else {
      // A file that cannot be captured only marks the result as incomplete; the loop goes on.
      missing = true;
    }
    if (result != CreateResult::kComplete) break;
    ui::UpdateProgress(w.ui, 0, ui::kProgressCreate);
    --n;
  }
  ui::CloseProgressScreen(w.ui);
  if (result != CreateResult::kComplete) return result;
  // When nothing failed, any file missed turns kComplete into kCompleteSomeNotCaptured.
  return missing ? CreateResult::kCompleteSomeNotCaptured : CreateResult::kComplete;
}

}  // namespace ravex::maintenance
