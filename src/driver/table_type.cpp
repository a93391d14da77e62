/*
 * Lets the user pick general or personal tables, and for personal tables asks for the folder that
 * holds them. ChooseTableType shows an explanation panel when memory allows, then asks the
 * question. A general answer returns at once. A personal answer goes through AskPersonalTableDir,
 * which proposes the current folder and hands back the typed one upper-cased with a trailing
 * backslash. Any other answer either abandons, or shows a message and asks again.
 */
#include "driver/table_type.h"

#include "ui/choice.h"
#include "ui/input_dialog.h"
#include "ui/message_box.h"
#include "ui/resource_ids.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace ravex::driver {

namespace {

constexpr int16_t kPanelColumn = 6;
constexpr int16_t kPanelRow = 15;
constexpr int16_t kPanelWidth = 67;
constexpr int16_t kPanelHeightLayout = 24;
constexpr int16_t kTableTypeBlock = 4;

constexpr int kChoiceGeneral = 1;
constexpr int kChoicePersonal = 2;

constexpr std::size_t kDirBufferBytes = 100;
constexpr int16_t kDirPromptBlock = 5;
constexpr int16_t kDirColumn = 15;
constexpr int16_t kDirWidth = 50;

// The explanation below the question; false when there is no memory for it
// (the question is asked without it then).
bool OpenExplanation(ui::Ui& ui) {
  // The panel height comes from the layout table, so the window, its frame and its text all share
  // h.
  const int16_t h = ui::GetLayoutValue(kPanelHeightLayout);
  // A nonzero result means the window could not open; the question is then shown without the
  // panel.
  if (ui::OpenWindow(ui, kPanelColumn, kPanelRow, kPanelWidth, h, 1) != 0) return false;
  ui::DrawFrame(ui, kPanelColumn + 1, kPanelRow + 1, kPanelWidth - 2, static_cast<int16_t>(h - 2),
                1, nullptr, ui.Colour(ui::kPaletteWindowAccent));
  ui::DrawLines(ui, kPanelColumn, kPanelRow, kPanelWidth, ui::GetTextBlock(kTableTypeBlock), h,
                ui.Colour(ui::kPaletteWindowText));
  return true;
}

int AskTableType(ui::Ui& ui) {
  const bool panel = OpenExplanation(ui);
  const int choice = ui::ShowChoice(ui, ui::kChoiceTableType);
  // The window is closed only when it was opened, so each CloseWindow matches an OpenWindow.
  if (panel) ui::CloseWindow(ui);
  return choice;
}

int16_t ChoosePersonal(ui::Ui& ui, RunOptions& options) {
  // The type is set before the dialog, so it stays personal even when the user abandons. A dialog
  // left without a folder keeps the previous tableDir.
  options.tableType = kPersonalTables;
  std::optional<std::string> dir = AskPersonalTableDir(ui, options.tableDir);
  // The StopCode is checked, not dir: an empty optional alone does not abandon the choice.
  if (ui.rt.stopCode != support::kStopNone) return kTableTypeAbandoned;
  if (dir) options.tableDir = std::move(*dir);
  return kTableTypeDecided;
}

void UpperCase(std::string& text) {
  // Only ASCII a-z change; every other byte is kept as it is.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

}  // namespace

int16_t ChooseTableType(ui::Ui& ui, RunOptions& options) {
  for (;;) {
    switch (AskTableType(ui)) {
      case kChoiceGeneral:
        options.tableType = kGeneralTables;
        return kTableTypeDecided;
      case kChoicePersonal:
        return ChoosePersonal(ui, options);
      default:
        // A program stop ends silently. Any other answer shows the message; a zero reply from it
        // abandons, and any other reply loops back to the question.
        if (ui.rt.stopCode == support::kStopProgram) return kTableTypeAbandoned;
        if (ui::ShowMessage(ui, ui::kMsgNoTableType) == 0) return kTableTypeAbandoned;
        break;
    }
  }
}

std::optional<std::string> AskPersonalTableDir(ui::Ui& ui, std::string_view current) {
  // The proposal is cut to 99 bytes, one less than the 100-byte buffer given to the dialog. A
  // 120-character current folder is offered as its first 99.
  std::string dir(current.substr(0, kDirBufferBytes - 1));
  ui::InputDialog dialog;
  dialog.title = ui::GetString(ui::kStringDirectoryTitle);
  dialog.lines = ui::GetTextBlock(kDirPromptBlock);
  dialog.lineCount = ui::GetTextBlockLineCount(kDirPromptBlock);
  dialog.x = kDirColumn;
  // The dialog is centred vertically and raised two rows. With 25 screen rows and 5 lines, y = (25
  // - 5) / 2 - 2 = 8.
  dialog.y = static_cast<int16_t>((ui::kScreenRows - dialog.lineCount) / 2 - 2);
  dialog.width = kDirWidth;
  dialog.boxAttr = ui.Colour(ui::kPaletteWindowText);
  dialog.inputAttr = ui.Colour(ui::kPaletteInverse);
  dialog.shadow = 1;
  if (!ui::RunInputDialog(ui, dir, static_cast<int16_t>(kDirBufferBytes),
                          static_cast<int16_t>(dir.size()), dialog))
    return std::nullopt;
  // A missing trailing backslash is added, and an empty entry becomes "\". For example, "c:\tab"
  // ends up as "C:\TAB\" after UpperCase.
  if (dir.empty() || dir.back() != '\\') dir.push_back('\\');
  UpperCase(dir);
  return dir;
}

}  // namespace ravex::driver
