// The program-wide state of the table work on one disk after another: the
// TransferFile reader, the side file, the ChangeList, the two table contexts,
// the merge state and the once-per-run question about the Windows edition.
// One instance lives as long as the drive loop.
#pragma once

#include "maintenance/change_list.h"
#include "support/runtime.h"
#include "tables/table_context.h"
#include "transfer/restore_request.h"
#include "transfer/side_file.h"
#include "transfer/transfer_reader.h"
#include "ui/ui.h"

namespace ravex::maintenance {

// Walking the old table and the ChangeList side by side.
struct MergeState {
  bool tableExhausted = false;
  bool listExhausted = false;
  bool itemLoaded = false;
  bool recordLoaded = false;
  transfer::TransferItem* item = nullptr;  // owned by the ChangeList
  tables::RestoreInfoPtr record;           // held until written or dropped
};

struct Workspace {
  explicit Workspace(ui::Ui& userInterface)
      : ui(userInterface), rt(userInterface.rt), reader(rt), list(rt) {}
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  ui::Ui& ui;
  support::Runtime& rt;
  transfer::TransferReader reader;
  transfer::SideFile side;
  ChangeList list;
  tables::TableContext oldTable;
  tables::TableContext newTable;
  // Last, so that a record still held goes back to the heap before anything
  // else the workspace holds.
  MergeState merge;
  // The restoration procedure for the chosen files of a request; it lies
  // above the table work, so the driver hands it in.  Without one no request
  // can be handled.
  transfer::RestorationProcedure restoration = nullptr;
  // Cleared when the user chose to create the tables at the Windows-edition
  // question, so that it is asked at most once per run.
  bool askWindowsEdition = true;
};

// The window shown while the TransferFile is read.  It stays open until the
// merge, the capture or the request handling takes the screen, or until the
// driver returns.
class AnalysisWindow {
 public:
  explicit AnalysisWindow(ui::Ui& ui) : ui_(ui) {}
  ~AnalysisWindow() { Close(); }
  AnalysisWindow(const AnalysisWindow&) = delete;
  AnalysisWindow& operator=(const AnalysisWindow&) = delete;
  // False when there is no memory for it.
  bool Open();
  void Close();

 private:
  ui::Ui& ui_;
  bool open_ = false;
};

// The StopCode, or else what the keyboard says now.  A stop the user asked
// for at the poll becomes the StopCode as well, so that the run ends with
// the exit code of an interrupted run.
int16_t Interruption(Workspace& w);
// The drivers' results carry a StopCode as itself, so that it reaches the
// drive loop unchanged: the result that stands for stopCode.
template <class Result>
constexpr Result Stopped(int16_t stopCode) {
  return static_cast<Result>(stopCode);
}

// The next item of the TransferFile's list: 0 an item, 1 the end of the
// list, -1 an item that could not be read (reported).
int16_t NextListedItem(Workspace& w, transfer::TransferItemPtr& item);

}  // namespace ravex::maintenance
