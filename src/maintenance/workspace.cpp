/*
 * Tracks whether the transfer-analysis window is open so Close is harmless twice, and turns
 * keyboard polls and list reads into the drivers' small result codes.
 */
#include "maintenance/workspace.h"

#include "ui/poll.h"
#include "ui/progress.h"
#include "ui/window.h"

namespace ravex::maintenance {

bool AnalysisWindow::Open() {
  open_ = ui::OpenTransferAnalysisWindow(ui_) == 0;
  return open_;
}

void AnalysisWindow::Close() {
  if (open_) ui::CloseWindow(ui_);
  open_ = false;
}

int16_t Interruption(Workspace& w) {
  // A recorded stop is sticky: the keyboard is not polled again once stopCode is set.
  if (w.rt.stopCode != 0) return w.rt.stopCode;
  const int16_t r = ui::PollKeyboard(w.ui);
  if (r != 0) w.rt.stopCode = r;
  return r;
}

int16_t NextListedItem(Workspace& w, transfer::TransferItemPtr& item) {
  const int16_t r = transfer::RITEM(w.reader, item);
  if (r == transfer::kEndOfList) return 1;
  if (r == 0) return 0;
  transfer::ReportRitemError(w.rt, r);
  return -1;
}

}  // namespace ravex::maintenance
