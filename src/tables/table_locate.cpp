// The search for the newest table file at the start of restoration mode,
// which tells what name pattern the tables of this machine were made with.
#include <array>

#include "platform/cp866.h"
#include "support/file_ops.h"
#include "tables/table_format.h"
#include "tables/table_names.h"
#include "ui/resource_ids.h"
#include "ui/window.h"

namespace ravex::tables {

namespace {

// The start of a table file that the search reads: the stamp and the header
// text up to its version digits.
constexpr uint32_t kProbeSize = 40;
constexpr std::size_t kVersionAt = 37;

constexpr auto kAnalysingText = CP866("~Анализиpуется состояние системы.");

// Window geometry: one message line between two empty ones, centred as the
// message boxes are.
constexpr int16_t kWindowWidth = 40;
constexpr int16_t kWindowHeight = 3;
constexpr int16_t kWindowX = (80 - (kWindowWidth + 2)) / 2;
constexpr int16_t kWindowY = (25 - kWindowHeight) / 2 - 2;

struct Candidate {
  uint16_t date = 0;
  uint16_t time = 0;
  std::string name;
};

bool OpenAnalysisWindow(ui::Ui& ui) {
  if (ui::OpenWindow(ui, kWindowX, kWindowY, kWindowWidth, kWindowHeight, 1) != 0) return false;
  const uint8_t attr = ui.Colour(ui::kPaletteWindow);
  static const char* const kLines[] = {"", kAnalysingText.c_str(), ""};
  ui::DrawFrame(ui, kWindowX, kWindowY, kWindowWidth, kWindowHeight, 1, nullptr, attr);
  ui::DrawLines(ui, kWindowX, kWindowY, kWindowWidth, kLines, kWindowHeight, attr);
  return true;
}

// Whether the file is a table of a version this program reads; a table of
// any other version is reported and passed over.
bool IsTableFile(support::Runtime& rt, const std::string& path) {
  int16_t handle = support::kNoHandle;
  if (support::OpenForRead(rt, path, handle) != 0) return false;
  std::array<char, kProbeSize> head{};
  const bool read = support::ReadExact(rt, handle, head.data(), kProbeSize) == 0;
  support::CloseFile(rt, handle);
  if (!read) return false;
  const std::string_view stem(head.data() + kHeaderTextOffset, kHeaderTextStem.size());
  if (stem != kHeaderTextStem) return false;
  const std::string_view version(head.data() + kVersionAt, 2);
  if (version == "01" || version == "02") return true;
  rt.ShowMessage(kMsgUnknownTableFormat);
  return false;
}

bool IsNewer(const platform::FindData& found, const Candidate& best) {
  return found.date > best.date || (found.date == best.date && found.time > best.time);
}

void ExamineDirectory(support::Runtime& rt, const std::string& dir, Candidate& best) {
  constexpr uint8_t kMask = platform::kAttrReadOnly | platform::kAttrHidden;
  platform::FindState state;
  platform::FindData found;
  for (uint16_t rc = rt.dos().FindFirst(dir + "*.*", kMask, state, found); rc == platform::kErrNone;
       rc = rt.dos().FindNext(state, found)) {
    if (found.attr & (platform::kAttrDirectory | platform::kAttrVolume | platform::kAttrSystem))
      continue;
    if (found.size < kProbeSize) continue;
    if (!IsTableFile(rt, dir + found.name)) continue;
    if (IsNewer(found, best)) best = {found.date, found.time, found.name};
  }
}

}  // namespace

void LocateTables(ui::Ui& ui, int16_t tableType, std::string_view tableDir, bool restorationMode,
                  bool customNameGiven, std::string_view customName, std::string_view drives) {
  support::Runtime& rt = ui.rt;
  if (customNameGiven) {
    SetTableNames(rt, customName);
    return;
  }
  if (!restorationMode) return;
  // Without memory for the window the search still runs, unseen.
  const bool window = OpenAnalysisWindow(ui);
  const support::TableNamePattern defaults;
  Candidate best{0, 0, defaults.tablePrefix + 'T' + defaults.suffix};
  if (tableType == kPersonalTables) {
    ExamineDirectory(rt, std::string(tableDir), best);
  } else {
    for (char drive : drives) ExamineDirectory(rt, std::string{drive, ':', '\\'}, best);
  }
  SetTableNames(rt, best.name);
  if (window) ui::CloseWindow(ui);
}

}  // namespace ravex::tables
