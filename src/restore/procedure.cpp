#include "restore/procedure.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/heap.h"
#include "restore/engine.h"
#include "restore/free_space.h"
#include "restore/place.h"
#include "restore/placement_note.h"
#include "restore/proof.h"
#include "support/file_ops.h"
#include "transfer/transfer_item.h"
#include "ui/choice.h"
#include "ui/poll.h"
#include "ui/resource_ids.h"
#include "ui/resources.h"
#include "ui/resources_lists.h"
#include "ui/screen.h"
#include "ui/status_line.h"
#include "ui/window.h"

namespace ravex::restore {

namespace {

// A rebuilt file that did not take the name: not restored, no message of
// its own (the results list tells why).
inline constexpr int16_t kNotInPlace = -1;

inline constexpr int16_t kListRows = 10;
inline constexpr int16_t kBarCells = 36;
inline constexpr uint8_t kBarEmpty = 0xB1;
inline constexpr uint8_t kBarFull = 0xDB;

// Answers of the question about the unrestored files; answer 3 sets every
// file aside, which is what the others start with.
inline constexpr int kLeaveAll = 1;
inline constexpr int kAsideFirst = 2;
inline constexpr int kDeleteAll = 4;

struct Run {
  ui::Ui& ui;
  support::Runtime& rt;
  ui::RestoreCandidate** candidates;
  int16_t count;
  int16_t keep = kKeepFirst;
  int16_t restored = 0;
  int16_t notRestored = 0;
  int16_t noInformation = 0;
  int32_t done = 0;
  // What the results list tells of a candidate beyond restored or not.
  std::vector<std::string> notes = std::vector<std::string>(static_cast<std::size_t>(count));
};

std::string_view NameOf(const ui::RestoreCandidate& c) {
  return c.name ? std::string_view(c.name) : std::string_view();
}

int16_t CompareWithRecord(const ui::RestoreCandidate& c, const tables::RestoreInfo& record) {
  const int r = transfer::CompareNames(NameOf(c), record.name ? record.name : "");
  return static_cast<int16_t>(r < 0 ? -1 : (r > 0 ? 1 : 0));
}

void DrawProcessed(Run& r, int32_t percent) {
  const std::string text =
      std::string(ui::GetString(ui::kStringProcessed)) + std::to_string(percent) + "% ";
  const auto length = static_cast<int16_t>(text.size());
  ui::PrintAt(r.ui, text, static_cast<int16_t>((40 - length) / 2 + 21), 17, length,
              r.ui.Colour(ui::kPaletteWindow));
}

void DrawProgressWindows(Run& r) {
  const uint8_t frame = r.ui.Colour(ui::kPaletteWindow);
  ui::DrawFrame(r.ui, 10, 3, 60, kListRows, 1, nullptr, frame);
  const std::string_view title = ui::texts::RestoringTitle();
  const auto length = static_cast<int16_t>(title.size());
  ui::PrintAt(r.ui, title, static_cast<int16_t>((60 - length) / 2 + 10), 3, length, frame);
  for (int16_t y = 4; y < 4 + kListRows; ++y) ui::PrintAt(r.ui, "", 11, y, 60, frame);
  ui::DrawFrame(r.ui, 20, 17, 40, 3, 1, nullptr, frame);
  for (int16_t y = 18; y <= 20; ++y) ui::PrintAt(r.ui, "", 21, y, 40, frame);
  for (int16_t x = 0; x < kBarCells; ++x)
    ui::PutChar(r.ui, static_cast<int16_t>(23 + x), 19, kBarEmpty,
                r.ui.Colour(ui::kPaletteWindowText));
  DrawProcessed(r, 0);
}

bool OpenProgressWindows(Run& r) {
  if (ui::OpenWindow(r.ui, 10, 3, 60, kListRows, 1) != 0) return false;
  if (ui::OpenWindow(r.ui, 20, 17, 40, 3, 1) != 0) {
    ui::CloseWindow(r.ui);
    return false;
  }
  DrawProgressWindows(r);
  return true;
}

void CloseProgressWindows(Run& r) {
  ui::CloseWindow(r.ui);
  ui::CloseWindow(r.ui);
}

// Candidate i on the bottom row and those before it above.
void DrawFileList(Run& r, int16_t i) {
  const uint8_t a = r.ui.Colour(ui::kPaletteWindow);
  for (int16_t row = 0; row < kListRows && i - row >= 0; ++row) {
    const ui::RestoreCandidate& c = *r.candidates[i - row];
    const auto y = static_cast<int16_t>(4 + kListRows - 1 - row);
    ui::PrintAt(r.ui, c.result == 1 ? ui::texts::Tick() : ui::texts::NoTick(), 11, y, 3, a);
    ui::PrintAt(r.ui, NameOf(c), 14, y, 57, a);
  }
}

void ProgressStep(Run& r) {
  ++r.done;
  int32_t cells = r.done * kBarCells / r.count;
  if (cells > kBarCells) cells = kBarCells;
  for (int16_t x = 0; x < cells; ++x)
    ui::PutChar(r.ui, static_cast<int16_t>(23 + x), 19, kBarFull,
                r.ui.Colour(ui::kPaletteWindowText));
  DrawProcessed(r, static_cast<int32_t>(static_cast<double>(r.done) * 100.0 / r.count));
}

void CountNoInformation(Run& r, int16_t i) {
  ++r.noInformation;
  DrawFileList(r, i);
  ProgressStep(r);
}

// The file's name without its directory, as the results list shows it
// beside the file's own.
std::string_view LastPart(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\:");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The rebuilt file takes the name; the infected copy stays or goes by the
// keep mode.  False when the rebuilt bytes do not hold the name.
bool PutInPlace(Run& r, int16_t i, const PlacementNames& names, std::string_view name) {
  std::string& note = r.notes[static_cast<std::size_t>(i)];
  std::string copy;
  const int16_t placed = PutRestoredFile(r.rt, names, name, copy);
  if (placed != kPlaced) {
    if (!copy.empty()) {
      note = std::string(ui::texts::NotReplacedCopyAs()) + std::string(LastPart(copy));
    } else {
      note = ui::texts::NotReplaced();
    }
    return false;
  }
  if (r.keep == kKeepFirst) {
    r.keep = kKeepNone;  // this first file's infected copy stays
  } else if (r.keep == kKeepNone) {
    DeleteInfectedCopy(r.rt, copy);
    copy.clear();
  }
  // A copy under another name than the usual one is named, so that the
  // user can find it.
  if (!copy.empty() && copy != CopyNameOf(name).value_or(""))
    note = std::string(ui::texts::RestoredCopyAs()) + std::string(LastPart(copy));
  return true;
}

// A chosen file that already is what its record describes needs no
// rebuilding: a restoration cut short after it put the file in place leaves
// the request for the next run, which finds the file done.
bool AlreadyRestored(support::Runtime& rt, std::string_view name,
                     const tables::RestoreInfo& record) {
  return ProveFile(rt, name, record.fileLength,
                   {record.wholeSum, record.wordSum, record.indexedSum}) == Proof::kProven;
}

// The engine and the placement with the note that lets a later run put
// right what a run cut short left: kRestored when the rebuilt file holds
// the name.  No note, no rebuilding: a placement that a kill could tear
// apart without trace is not begun.
int16_t RebuildAndPlace(Run& r, int16_t i, const PlacementNames& names,
                        tables::RestoreInfo& record) {
  const std::string_view name = record.name ? record.name : "";
  PlacementNote note;
  if (!MakePlacementNote(r.rt, record, names.output, names.copy, r.keep == kKeepNone, note))
    return kInfectedFileFailed;
  const int16_t written = WritePlacementNote(r.rt, note);
  // The note of an earlier placement on this drive is the only record of a
  // name it left empty (or of a state a later run must put right): while it
  // is there, no file of the drive is rebuilt.
  if (written == kNoteInTheWay) r.notes[static_cast<std::size_t>(i)] = ui::texts::NotReplaced();
  if (written != kNoteWritten) return kInfectedFileFailed;
  int16_t result = RestoreFile(r.ui, names.output, name, record);
  if (result == kRestored && !PutInPlace(r, i, names, name)) result = kNotInPlace;
  // A placement whose renames failed half-way leaves the name empty; its note
  // stays, so that the next run puts the proven file there.
  if (support::GetAttributes(r.rt, name) >= 0) RemovePlacementNote(r.rt, name);
  return result;
}

// False when there is no memory for the output name.
bool RestoreOne(Run& r, int16_t i, tables::RestoreInfo& record) {
  const std::string_view name = record.name ? record.name : "";
  platform::HeapCharge charge;
  if (!platform::HeapCharge::Take(r.rt.heap(), name.size() + 1, charge)) return false;
  ui::RestoreCandidate& c = *r.candidates[i];
  DrawFileList(r, i);
  int16_t result = kRestored;
  if (AlreadyRestored(r.rt, name, record)) {
    // It takes the place of the first restored file in the keep mode, as
    // it did in the run that restored it.
    if (r.keep == kKeepFirst) r.keep = kKeepNone;
  } else {
    PlacementNames names;
    const int16_t named = MakePlacementNames(r.rt, name, names);
    // A name without a three-letter extension cannot be rebuilt beside
    // itself, nor can one whose every output or copy name is taken by a
    // file of the user's.
    if (named == kNoFreeName) r.notes[static_cast<std::size_t>(i)] = ui::texts::NoFreeName();
    result = named == kPlaced ? RebuildAndPlace(r, i, names, record) : kInfectedFileFailed;
  }
  if (result == kRestored) {
    ui::PrintAt(r.ui, ui::texts::Tick(), 11, 13, 3, r.ui.Colour(ui::kPaletteWindow));
    c.result = 1;
    ++r.restored;
  } else if (result != kInternalError) {
    if (result == kOutputFileFailed) r.rt.ShowMessage(ui::kMsgWriteFailed);
    c.result = 0;
    ++r.notRestored;
  }
  ProgressStep(r);
  return true;
}

// The merge of the table and the candidates.  0 the table was walked; 1 a
// failure; -1 a damaged table; otherwise the StopCode of an interruption.
int16_t MergeWithTable(Run& r, tables::TableContext& table, int16_t& i) {
  while (i < r.count) {
    tables::RestoreInfoPtr record;
    const int16_t read = tables::ReadTableRecord(r.rt, table, record);
    if (read == 1) return 0;
    if (read != 0) return -1;
    int16_t e = r.rt.stopCode;
    if (e == 0) e = ui::PollKeyboard(r.ui);
    if (e != 0) {
      r.rt.stopCode = e;
      return e;
    }
    while (i < r.count && CompareWithRecord(*r.candidates[i], *record) < 0)
      CountNoInformation(r, i++);
    bool ok = true;
    if (i < r.count && CompareWithRecord(*r.candidates[i], *record) == 0)
      ok = RestoreOne(r, i++, *record);
    if (!ok) return 1;
  }
  return 0;
}

int16_t AskKeepMode(Run& r) {
  int16_t keep = static_cast<int16_t>(ui::ShowChoice(r.ui, ui::kChoiceKeepInfected));
  if (keep == 0) keep = kKeepFirst;
  if (keep == kKeepAll && FreeSpaceForCopies(r.rt, r.candidates, r.count) != 0) keep = kKeepFirst;
  return keep;
}

void HandleUnrestoredFiles(ui::Ui& ui, ui::RestoreCandidate** candidates, int16_t count, bool ask) {
  int choice = kLeaveAll;
  if (ask) choice = ui::ShowChoice(ui, ui::kChoiceUnrestoredFiles);
  if (choice == 0) choice = kLeaveAll;
  for (int16_t i = 0; i < count; ++i) {
    const ui::RestoreCandidate& c = *candidates[i];
    if (c.result != 0) continue;
    const std::string_view name = NameOf(c);
    // Left as it is, the file keeps its name; copies of it that an earlier
    // run left are not this run's to delete.
    if (choice == kLeaveAll) continue;
    std::string copy;
    PutAside(ui.rt, name, copy);
    if (choice == kDeleteAll) DeleteInfectedCopy(ui.rt, copy);
    if (choice == kAsideFirst) choice = kDeleteAll;
  }
}

}  // namespace

int16_t FreeSpaceForCopies(support::Runtime& rt, ui::RestoreCandidate** candidates, int16_t count) {
  uint32_t total = 0;
  for (int16_t i = 0; i < count; ++i) total += candidates[i]->item->size;
  const std::string_view first = NameOf(*candidates[0]);
  const char letter = first.empty() ? '\0' : first[0];
  platform::FreeSpace space;
  const bool letterOk = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  const auto drive = static_cast<uint8_t>(letterOk ? (letter & 0xDF) - 'A' + 1 : 0xFF);
  if (!letterOk || rt.dos().GetFreeSpace(drive, space) != platform::kErrNone ||
      space.sectorsPerCluster == 0xFFFF) {
    rt.ShowMessage(ui::kMsgFreeSpaceUnknown);
    return -1;
  }
  // The room is the classic service's answer, the one just asked, under
  // every DOS version.
  const auto free = static_cast<uint32_t>(
      HalvedProduct(space.availableClusters, space.bytesPerSector, space.sectorsPerCluster));
  if (total / 1024 + 1 < free) return 0;
  rt.ShowMessage(ui::kMsgNoRoomForCopies);
  return 1;
}

void FinishRestoration(ui::Ui& ui, ui::RestoreCandidate** candidates, int16_t count,
                       int16_t notRestored, bool ask) {
  ui::ShowHint(ui, ui::kHintFinishingDisk);
  if (notRestored > 0) {
    HandleUnrestoredFiles(ui, candidates, count, ask);
    ui.rt.restoreOutcome = support::RestoreOutcome::kSomeNotRestored;
  } else if (ui.rt.restoreOutcome == support::RestoreOutcome::kNoneFinished) {
    ui.rt.restoreOutcome = support::RestoreOutcome::kAllRestored;
  }
}

int16_t RunRestoration(ui::Ui& ui, tables::TableContext& table, ui::RestoreCandidate** candidates,
                       int16_t count) {
  Run r{ui, ui.rt, candidates, count};
  ui::ShowFreeMemory(ui);
  ui::ShowHint(ui, ui::kHintRestoring);
  r.keep = AskKeepMode(r);
  if (!OpenProgressWindows(r)) return 1;
  DrawFileList(r, 0);
  int16_t i = 0;
  const int16_t merged = MergeWithTable(r, table, i);
  if (merged == -1) {
    r.rt.ShowMessage(ui::kMsgDamagedTable);
    ui::ShowHint(ui, ui::kHintFinishingDisk);
  }
  if (merged != 0) {
    CloseProgressWindows(r);
    return merged == -1 ? 1 : merged;
  }
  while (i < count) CountNoInformation(r, i++);
  CloseProgressWindows(r);
  ui::ShowHint(ui, ui::kHintRestorationDone);
  if (ShowSummary(ui, count, r.restored, r.notRestored, r.noInformation) != 0 || r.rt.stopCode != 0)
    return r.rt.stopCode;
  if (!ShowResults(ui, candidates, count, r.restored, r.notRestored, &r.notes)) return 1;
  FinishRestoration(ui, candidates, count, r.notRestored, r.rt.stopCode == 0);
  return r.rt.stopCode;
}

}  // namespace ravex::restore
