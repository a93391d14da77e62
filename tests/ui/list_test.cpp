// The list engine and the changed-files selection list.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "text_helpers.h"
#include "ui/changed_files_list.h"
#include "ui/restore_candidate.h"
#include "ui/scroll_list.h"
#include "ui_fixture.h"

namespace ravex::ui::testing {
namespace {

namespace keys = platform::keys;

// Step keys move the highlight by the given amount. ±999 reaches the first or last item, and ±9
// pages by the nine rows used in the paging test.
constexpr StepKey kSteps[] = {{keys::kUp, -1},   {keys::kDown, 1},  {keys::kHome, -999},
                              {keys::kEnd, 999}, {keys::kPgUp, -9}, {keys::kPgDn, 9}};
// Each exit key names the item it moves to and the value RunList returns: Enter keeps the current
// item and returns 1, Esc goes back to the entry item and returns 2, and 'Q' goes to item 3 and
// returns 3. The list ends only when that item may take the highlight.
constexpr ExitKey kExits[] = {
    {keys::kEnter, kKeepCurrent, 1}, {keys::kEsc, kBackToEntry, 2}, {'Q', 3, 3}};

// draws records each draw-hook call as mode:index@row. selectable backs view.selectable and must
// outlive the run.
struct EngineRun {
  ListView view;
  std::vector<std::string> draws;  // "mode:index@row"
  std::vector<int16_t> selectable;
};

// The draw hook captures r by reference, so r must stay alive for as long as RunList runs with
// this view.
void Prepare(EngineRun& r, int16_t count, int16_t rows) {
  r.view.count = count;
  r.view.rows = rows;
  r.view.stepKeys = kSteps;
  r.view.stepKeyCount = 6;
  r.view.exitKeys = kExits;
  r.view.exitKeyCount = 3;
  r.view.drawHook = [&r](int16_t row, int16_t index, int16_t mode, ListView&) {
    r.draws.push_back(std::to_string(mode) + ":" + std::to_string(index) + "@" +
                      std::to_string(row));
  };
}

TEST(ListEngine, PagingScrollsWithTheHighlightOnItsRow) {
  UiFixture f;
  EngineRun r;
  Prepare(r, 20, 9);
  f.tm.Type({keys::kPgDn, keys::kEnd, keys::kUp, keys::kEnter});
  std::vector<std::pair<int16_t, int16_t>> seen;  // current, top after each key
  r.view.keyHook = [&](platform::KeyCode, ListView& l) { seen.push_back({l.current, l.top}); };
  EXPECT_EQ(1, RunList(f.ui, r.view));
  // With 20 items in 9 rows, PgDn moves from 0 to 9 and scrolls top to 9. End goes to 19 with top
  // 20 - 9 = 11. Up to 18 keeps top 11, because 18 - 11 = 7 is still a visible row. Enter changes
  // nothing.
  EXPECT_EQ((std::vector<std::pair<int16_t, int16_t>>{{9, 9}, {19, 11}, {18, 11}, {18, 11}}), seen);
  // The last draw is item 18 in mode 5 on row 18 - 11 = 7.
  EXPECT_EQ("5:18@7", r.draws.back());
}

TEST(ListEngine, HighlightSkipsItemsThatMayNotTakeIt) {
  UiFixture f;
  EngineRun r;
  Prepare(r, 5, 3);
  r.selectable = {0, 1, 0, 0, 1};
  r.view.selectable = r.selectable.data();
  // Starts on 1 (nearest forward from 0), Down lands on 4, Esc goes back to
  // the entry item 0, which may not take it, so Esc does not end the list;
  // "q" is matched as Q and moves to item 3, which may not take it either.
  f.tm.Type({keys::kDown, keys::kEsc, platform::KeyCode{'q'}, keys::kEnter});
  EXPECT_EQ(1, RunList(f.ui, r.view));
  EXPECT_EQ(4, r.view.current);
  EXPECT_EQ("2:0@0", r.draws[0]);  // the unselectable row is drawn in its own mode

  EngineRun none;
  Prepare(none, 3, 3);
  none.selectable = {0, 0, 0};
  none.view.selectable = none.selectable.data();
  // When no item may take the highlight, RunList returns 0.
  EXPECT_EQ(0, RunList(f.ui, none.view));
}

// Candidates built the way the request handling builds them.
RestoreCandidate* Make(support::Runtime& rt, const std::string& name, bool eligible,
                       const std::string& shown = "") {
  // The candidate and its item are built with placement new in the runtime heap, so the heap's
  // in-use count covers them. A non-empty shown name gets its own heap string and sideOffset 100;
  // otherwise displayName shares name.
  auto* c = new (rt.heap().Allocate(sizeof(RestoreCandidate))) RestoreCandidate();
  c->item = new (rt.heap().Allocate(sizeof(CandidateItem))) CandidateItem();
  c->item->kind = eligible ? 'S' : 'P';
  c->item->sideOffset = shown.empty() ? 0 : 100;
  c->name = HeapString(rt, name);
  c->eligible = eligible ? 1 : 0;
  c->displayName = shown.empty() ? c->name : HeapString(rt, shown);
  return c;
}

class SelectionTest : public ::testing::Test {
 protected:
  // Each catalogue message the list asks for is recorded in shown instead of being displayed, and
  // is answered with 1.
  SelectionTest() {
    f.rt.showMessage = [this](int16_t id) {
      shown.push_back(id);
      return int16_t{1};
    };
  }
  // Runs the list over candidates (true: eligible) with the keys typed.
  int16_t Select(const std::vector<bool>& eligible, std::initializer_list<platform::KeyCode> keys,
                 const std::string& longName = "") {
    const auto n = static_cast<int16_t>(eligible.size());
    RestoreCandidate** cands = AllocateCandidateArray(f.rt, n);
    // Both arrays hold n entries. The tests expect selected to come back null after a cancelled
    // run or when nothing is restorable.
    selected = AllocateCandidateArray(f.rt, n);
    for (int16_t i = 0; i < n; ++i) {
      // Names run C:\F100.COM, C:\F101.COM and on, and only the first may carry the long shown
      // name.
      const std::string name = "C:\\F" + std::to_string(100 + i) + ".COM";
      cands[i] = Make(f.rt, name, eligible[static_cast<std::size_t>(i)],
                      i == 0 ? longName : std::string());
    }
    f.tm.Type(keys);
    return SelectChangedFiles(f.ui, cands, selected, n, count);
  }
  std::vector<std::string> SelectedNames() {
    std::vector<std::string> out;
    for (int16_t i = 0; i < count; ++i) out.push_back(selected[i]->name);
    return out;
  }
  // Frees the selection that is left. A test that frees it itself resets count to 0 first.
  void TearDown() override { FreeRestoreCandidates(f.rt, selected, count); }

  UiFixture f;
  std::vector<int16_t> shown;
  RestoreCandidate** selected = nullptr;
  int16_t count = 0;
};

TEST_F(SelectionTest, KeysChooseOnlyEligibleCandidates) {
  // Ins on the outdated second file changes nothing; Gray+ then Gray- and
  // Space on the third.
  EXPECT_EQ(kSelectionConfirmed,
            Select({true, false, true}, {keys::kDown, keys::kIns, keys::kGrayPlus, keys::kGrayMinus,
                                         keys::kDown, keys::kSpace, keys::kEnter}));
  // Only the third file ends up chosen, since the Gray- undoes what the Gray+ did before the
  // Space.
  EXPECT_EQ((std::vector<std::string>{"C:\\F102.COM"}), SelectedNames());
  EXPECT_TRUE(shown.empty());
}

TEST_F(SelectionTest, EnterWithoutSelectionOrWithoutEligibleFiles) {
  EXPECT_EQ(kSelectionConfirmed,
            Select({true, true}, {keys::kEnter, keys::kGrayPlus, keys::kEnter}));
  // Enter with nothing chosen shows message 311 and keeps the list open. Gray+ then chooses both
  // eligible files, and the second Enter confirms them.
  EXPECT_EQ((std::vector<int16_t>{311}), shown);
  EXPECT_EQ(2, count);
  FreeRestoreCandidates(f.rt, selected, count);
  count = 0;
  shown.clear();
  // With no eligible file, Gray+ chooses nothing, Enter shows 304 and the result is
  // kNothingRestorable.
  EXPECT_EQ(kNothingRestorable, Select({false}, {keys::kGrayPlus, keys::kEnter}));
  EXPECT_EQ((std::vector<int16_t>{304}), shown);
  EXPECT_EQ(nullptr, selected);
}

TEST_F(SelectionTest, InterruptionAnswersAndF10) {
  const struct {
    std::initializer_list<platform::KeyCode> keys;
    int16_t result;
  } cases[] = {
      // "  Нет  " keeps the list, then " Одного " stops this disk.
      {{keys::kEsc, keys::kEnter, keys::kAltX, keys::kRight, keys::kEnter}, 50},
      {{keys::kAltQ, keys::kRight, keys::kRight, keys::kEnter}, 55},
      {{keys::kF10}, 55},
  };
  // Alt+X and Alt+Q open the same question as Esc. One Right then Enter gives 50 and two give 55,
  // and the result is also left as the runtime stop code.
  for (const auto& c : cases) {
    f.rt.stopCode = 0;
    const uint64_t before = f.machine().heap().InUse();
    EXPECT_EQ(c.result, Select({true, true}, c.keys));
    EXPECT_EQ(c.result, f.rt.stopCode);
    EXPECT_EQ(nullptr, selected);
    EXPECT_EQ(before, f.machine().heap().InUse());  // candidates released
  }
}

TEST_F(SelectionTest, NamesScrollUpToTheLongestAndEndsBeep) {
  f.RecordShots();
  const std::string longName(100, 'N');
  std::vector<platform::KeyCode> keysTyped(41, keys::kRight);
  keysTyped.push_back(keys::kUp);
  keysTyped.push_back(keys::kF10);
  // The keys are appended straight to the queue, so Select is handed an empty key list.
  for (platform::KeyCode k : keysTyped) f.tm.keys().Append({k, false});
  const auto tones = f.tm.speaker().tones.size();
  EXPECT_EQ(55, Select({true, true}, {}, longName));
  // 40 steps right, the 41st beeps; Up on the first item beeps too.  Every
  // key wait records two shots.
  ASSERT_GE(f.shots.size(), 2u * 42);
  // A 100-character name in a 60-column view can shift 40 times. Shot 39 still has an N at column
  // 72, and shot 40 ends the name at column 71 with a blank after it.
  const Shot& at39 = f.shots[2 * 39];
  const Shot& at40 = f.shots[2 * 40];
  EXPECT_EQ('N', at39.Char(72, 4));
  EXPECT_EQ(std::string(60, 'N'), at40.Text(12, 4, 60));
  EXPECT_EQ(' ', at40.Char(72, 4));
  // The beeping 41st Right leaves the view as it was.
  EXPECT_EQ(f.shots[2 * 40].Text(12, 4, 61), f.shots[2 * 41].Text(12, 4, 61));
  constexpr std::size_t kTonesPerBeep = 3;
  // Two beeps, from the 41st Right and from Up on the first item, add three tones each.
  EXPECT_EQ(tones + 2 * kTonesPerBeep, f.tm.speaker().tones.size());
}

TEST_F(SelectionTest, FileNumberWindowShowsTheHighlightedFile) {
  f.RecordShots();
  std::vector<bool> twelve(12, true);
  std::vector<platform::KeyCode> k = {keys::kEnd, keys::kF10};
  for (platform::KeyCode key : k) f.tm.keys().Append({key, false});
  EXPECT_EQ(55, Select(twelve, {}));
  ASSERT_GE(f.shots.size(), 2u);
  // The counter shows the highlighted file's number: 1 of 12 at first, and 12 of 12 after End, in
  // shot 2 because each key wait records two shots.
  EXPECT_EQ(Cp(" Файл 1  из 12"), f.shots[0].Text(9, 17, 14));
  EXPECT_EQ(Cp(" Файл 12 из 12"), f.shots[2].Text(9, 17, 14));
  EXPECT_EQ("C:\\F100.COM", f.shots[0].Text(21, 18, 11));
  EXPECT_EQ(Cp("соответствует текущему состоянию диска."), f.shots[0].Text(29, 19, 39));
}

}  // namespace
}  // namespace ravex::ui::testing
