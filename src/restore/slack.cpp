// The slack method: a virus that wrote itself over the head of a small file
// may have moved the head's bytes to the end, into the rest of the file's
// last cluster.  The whole file and that slack are loaded, the clean head's
// bytes looked for, and what follows them moved down behind the head one
// byte at a time until the sums agree.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "analysis/file_sums.h"
#include "platform/cp866.h"
#include "restore/engine.h"
#include "restore/free_space.h"
#include "restore/search.h"
#include "restore/tail.h"
#include "support/file_ops.h"
#include "ui/choice.h"
#include "ui/resource_ids.h"
#include "ui/screen.h"
#include "ui/shorten_path.h"
#include "ui/window.h"

namespace ravex::restore {

namespace {

namespace keys = platform::keys;

constexpr int16_t kWaitX = 10;
constexpr int16_t kWaitY = 7;
constexpr int16_t kWaitWidth = 60;
constexpr int16_t kWaitHeight = 5;
constexpr int16_t kSpinnerX = 41;
constexpr int16_t kSpinnerY = 10;
constexpr int16_t kLongestShownName = 55;
constexpr std::array<uint8_t, 4> kSpinner = {'-', '\\', '|', '/'};
constexpr int kStopButton = 2;

constexpr auto kWaitTitle = CP866("~Восстанавливается файл:");
constexpr auto kWaitTime = CP866("~Восстановление может занять до 5-10 минут,");
constexpr auto kWaitEsc = CP866("~если вы хотите пpеpвать восстановление, нажмите <Esc>.");

struct Slack {
  ui::Ui& ui;
  support::Runtime& rt;
  std::string_view name;
  const tables::RestoreInfo& info;
  int16_t& infected;
  int16_t output;
  int64_t length = 0;   // L
  int64_t rounded = 0;  // R: L brought up to whole clusters
  int16_t attributes = -1;
  std::optional<support::FileStamp> stamp;
  bool windowOpen = false;
  std::size_t spin = 0;
};

void OpenWaitWindow(Slack& s) {
  ui::Ui& ui = s.ui;
  if (ui::OpenWindow(ui, kWaitX, kWaitY, kWaitWidth, kWaitHeight, 1) != 0) return;
  s.windowOpen = true;
  std::string shown(s.name);
  if (shown.size() >= static_cast<std::size_t>(kLongestShownName))
    if (auto cut = ui::ShortenPath(shown, kLongestShownName)) shown = *cut;
  const std::string nameLine = "~" + shown;
  const char* const lines[] = {kWaitTitle.c_str(), nameLine.c_str(), "", kWaitTime.c_str(),
                               kWaitEsc.c_str()};
  const uint8_t attr = ui.Colour(ui::kPaletteWindow);
  ui::DrawFrame(ui, kWaitX, kWaitY, kWaitWidth, kWaitHeight, 1, nullptr, attr);
  ui::DrawLines(ui, kWaitX, kWaitY, kWaitWidth, lines, kWaitHeight, attr);
}

void CloseWaitWindow(Slack& s) {
  if (s.windowOpen) ui::CloseWindow(s.ui);
  s.windowOpen = false;
}

bool AskToStop(Slack& s) {
  if (ui::ShowChoice(s.ui, ui::kChoiceInterruptFile) == kStopButton) return true;
  return s.rt.stopCode != support::kStopNone;
}

// The interruption check of the byte-by-byte loop: true when the user wants
// the method stopped.
bool StopWanted(Slack& s) {
  if (s.windowOpen) {
    ui::PutChar(s.ui, kSpinnerX, kSpinnerY, kSpinner[s.spin], s.ui.Colour(ui::kPaletteWindow));
    s.spin = (s.spin + 1) % kSpinner.size();
  }
  platform::Machine& m = s.ui.machine;
  bool stop = false;
  // Only the first key waiting counts; a stop typed behind other keys was
  // typed by someone who did not see the question yet.
  if (m.CheckKey()) {
    const platform::KeyCode key = m.ReadKey();
    if (key == keys::kEsc) stop = AskToStop(s);
    if (key == keys::kF10) stop = true;
  }
  while (m.CheckKey()) m.ReadKey();
  return stop;
}

bool SumsAgree(const Slack& s, const uint8_t* buffer) {
  return analysis::CheckBufferSums(s.info, {buffer, static_cast<std::size_t>(s.rounded)}) == 0;
}

// Moves the bytes behind the found copy of the head down behind the clean
// head, one at a time, checking after each.  This costs time in proportion
// to the square of the file's size; the window says so and Esc stops it.
int16_t ShiftUntilSumsAgree(Slack& s, uint8_t* buffer, int64_t pos, int64_t k) {
  OpenWaitWindow(s);
  int16_t result = kSumsDiffer;
  for (int64_t i = 0; i < s.rounded - pos - k; ++i) {
    if (StopWanted(s)) break;
    buffer[kHeadKeep + k + i] = buffer[pos + k + i];
    if (SumsAgree(s, buffer)) {
      result = kRestored;
      break;
    }
  }
  CloseWaitWindow(s);
  return result;
}

int16_t SearchAndShift(Slack& s, uint8_t* buffer) {
  const tables::RestoreBlock& head = s.info.blocks[0];
  const int32_t k = head.dataLength - kHeadKeep;
  if (k < kShortestPattern) return kSumsDiffer;
  if (support::SeekTo(s.rt, s.infected, 0) != 0 ||
      support::ReadExact(s.rt, s.infected, buffer, static_cast<uint32_t>(s.rounded)) != 0)
    return kInfectedFileFailed;
  const int32_t f = SearchInBuffer(buffer + kHeadKeep, static_cast<int32_t>(s.rounded) - kHeadKeep,
                                   head.data + kHeadKeep, k);
  if (f == 0) return kSumsDiffer;
  // Found, so the head (k + 6 bytes) fits in the buffer in front of the copy.
  const int64_t pos = kHeadKeep + int64_t{f};
  std::memcpy(buffer, head.data, static_cast<std::size_t>(head.dataLength));
  if (SumsAgree(s, buffer)) return kRestored;
  return ShiftUntilSumsAgree(s, buffer, pos, k);
}

// A restored buffer holds the clean file in its first fileLength bytes (the
// sums were taken over them, so the buffer is at least that long).
int16_t WriteRestored(Slack& s, const uint8_t* buffer) {
  const auto f = static_cast<uint32_t>(s.info.fileLength);
  if (support::SeekTo(s.rt, s.output, 0) != 0 ||
      support::WriteExact(s.rt, s.output, buffer, f) != 0 ||
      support::WriteExact(s.rt, s.output, buffer, 0) != 0)
    return kOutputFileFailed;
  return kRestored;
}

// Steps with the infected file open for update and its slack exposed.
int16_t WorkOnExtendedFile(Slack& s) {
  auto* buffer = static_cast<uint8_t*>(
      s.rt.heap().Allocate(static_cast<uint32_t>(std::max<int64_t>(s.rounded, 1))));
  if (buffer == nullptr) return kInternalError;
  int16_t result = SearchAndShift(s, buffer);
  if (result == kRestored) result = WriteRestored(s, buffer);
  s.rt.heap().Release(buffer);
  return result;
}

// DOS extends a file on a zero-length write beyond its end; the bytes between
// the old end and the new are those the last cluster held.
bool SetLength(Slack& s, int64_t length) {
  uint8_t none = 0;
  return support::SeekTo(s.rt, s.infected, static_cast<uint32_t>(length)) == 0 &&
         support::WriteExact(s.rt, s.infected, &none, 0) == 0;
}

int16_t OpenForSlack(Slack& s) {
  support::CloseFile(s.rt, s.infected);
  s.attributes = support::GetAttributes(s.rt, s.name);
  if (support::OpenForUpdate(s.rt, s.name, s.infected) != 0) return kInfectedFileFailed;
  support::FileStamp stamp;
  if (support::GetFileStamp(s.rt, s.infected, stamp) == 0) s.stamp = stamp;
  return 0;
}

// The infected file goes back to its length, time, date and attributes, and
// is opened for reading again as the engine had it.  A failure on the way
// does not skip the rest: the file must come back as it was.
int16_t PutInfectedBack(Slack& s, int16_t result) {
  if (s.infected != support::kNoHandle) {
    if (s.rounded != s.length && !SetLength(s, s.length)) result = kInfectedFileFailed;
    if (s.stamp) support::SetFileStamp(s.rt, s.infected, *s.stamp);
    support::CloseFile(s.rt, s.infected);
  }
  if (s.attributes >= 0) support::SetAttributes(s.rt, s.name, static_cast<uint8_t>(s.attributes));
  if (support::OpenForRead(s.rt, s.name, s.infected) != 0) return kInfectedFileFailed;
  return result;
}

bool SlackApplies(const tables::RestoreInfo& info) {
  return info.blockCount >= 1 && info.blocks[0].fileOffset == 0 && info.blocks[0].data != nullptr &&
         info.fileLength >= 0;
}

}  // namespace

int16_t RestoreFromSlack(ui::Ui& ui, std::string_view infectedName, const tables::RestoreInfo& info,
                         int16_t& infected, int16_t output) {
  if (!SlackApplies(info)) return kSumsDiffer;
  Slack s{ui, ui.rt, infectedName, info, infected, output};
  const uint32_t cluster = ClusterSize(s.rt, infectedName);
  int32_t length = -1;
  if (support::GetFileLength(s.rt, infected, length) != 0 || length < 0) return kInfectedFileFailed;
  s.length = length;
  s.rounded = (s.length + cluster - 1) / cluster * cluster;
  if (s.rounded >= kSlackLimit) return kSumsDiffer;
  int16_t result = OpenForSlack(s);
  if (result == 0) {
    if (!s.stamp) {
      result = kInfectedFileFailed;
    } else if (s.rounded != s.length && !SetLength(s, s.rounded)) {
      result = kInfectedFileFailed;
    } else {
      result = WorkOnExtendedFile(s);
    }
  }
  result = PutInfectedBack(s, result);
  if (result == kRestored && support::SetFileStamp(s.rt, output, info.stamp) != 0)
    return kOutputFileFailed;
  return result;
}

}  // namespace ravex::restore
