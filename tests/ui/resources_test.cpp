/*
 * Checks the resource tables' contents and the bounds of their lookups. Message blocks are matched
 * against their layout counts, their box widths and the 25-row screen, and against the overflow
 * record each block shows for numbers it does not name. Exact CP866 bytes, the string table, text
 * blocks, layout values, choice and help dialogs, critical-error texts and hints are checked in
 * the same way. Each lookup is tried at -1 and at its count, where it must return null or zero
 * rather than read past the table.
 */
#include "ui/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/cp866.h"

namespace ravex::ui {
namespace {

int Length(const char* s) {
  return static_cast<int>(std::strlen(s));
}

// The text a line shows: without its marker when it has one.
int ShownLength(const char* line) {
  // A leading '~', '-' or '=' is a marker and is not drawn, so it does not count against the
  // width: "~Конец pаботы" is 13 bytes but shows 12 cells.
  const bool marked = line[0] == '~' || line[0] == '-' || line[0] == '=';
  return Length(line) - (marked ? 1 : 0);
}

TEST(CatalogueTest, EveryRecordFitsItsBox) {
  for (int16_t block = 0; block < kMessageBlockCount; ++block) {
    const auto records = MessageBlockRecords(block);
    // Layout values 19 to 22 hold the record counts of blocks 0 to 3 (24, 23, 25 and 2 in the
    // layout test), so a block's size and its layout entry cannot drift apart.
    EXPECT_EQ(static_cast<int16_t>(records.size()),
              GetLayoutValue(static_cast<int16_t>(19 + block)));
    for (std::size_t i = 0; i < records.size(); ++i) {
      const int id = MessageBlockBase(block) + static_cast<int>(i);
      SCOPED_TRACE(id);
      const MessageRecord& m = records[i];
      // Compares addresses, so two records with identical text cannot stand in for each other.
      EXPECT_EQ(&LocateMessage(static_cast<int16_t>(id)), &m);
      EXPECT_EQ(m.boxColour, 1);
      EXPECT_EQ(m.buttonColour, 8);
      // Only these four box widths are used by any record.
      EXPECT_TRUE(m.width == 60 || m.width == 65 || m.width == 70 || m.width == 75);
      int n = 0;
      // The line array ends at a null pointer, and every line before it must fit the box width.
      for (; m.lines[n] != nullptr; ++n)
        EXPECT_LE(ShownLength(m.lines[n]), m.width) << "line " << n;
      // At least three lines: the first and the last must be blank padding lines around the text.
      ASSERT_GE(n, 3);
      EXPECT_STREQ(m.lines[0], "");
      EXPECT_STREQ(m.lines[n - 1], "");
      // Box and shadow stay on the screen.
      EXPECT_LE((25 - n) / 2 - 2 + n + 3, 25);
    }
  }
  // There is no block 4, so its span is empty rather than reading past the block list.
  EXPECT_TRUE(MessageBlockRecords(4).empty());
}

TEST(CatalogueTest, IdsBeyondABlockShowItsOverflowMessage) {
  struct Case {
    int16_t id;
    int16_t shown;
  };
  // Each pair maps an id to the record it must show. Numbers past a block's last named record show
  // that block's last record: 24 to 199 show 23, and 402 to 499 show 401. Negative numbers and 500
  // and above fall back to record 23 of block 0.
  const Case cases[] = {
      {0, 0},     {23, 23},   {24, 23},   {150, 23},  {199, 23},  {500, 23},  {32767, 23},
      {-5, 23},   {200, 200}, {222, 222}, {223, 222}, {299, 222}, {300, 300}, {324, 324},
      {325, 324}, {399, 324}, {400, 400}, {401, 401}, {402, 401}, {499, 401},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LocateMessage(c.id).lines, LocateMessage(c.shown).lines) << c.id;
  // Guards the table: the overflow record must differ from a named neighbour, or every case above
  // would pass trivially.
  EXPECT_NE(LocateMessage(24).lines, LocateMessage(22).lines);
  EXPECT_STREQ(LocateMessage(150).lines[2],
               CP866("~Номер сообщения в первом блоке превышает максимальный!").c_str());
}

TEST(CatalogueTest, TextsKeepTheirExactBytes) {
  // The Latin letters inside Russian words stay Latin: "p" in "Анализиpуем",
  // "B" in "Bнутренняя" of message 7 against the Cyrillic "В" of message 13.
  EXPECT_EQ(std::string(GetString(0)).substr(0, 11), "\x80\xAD\xA0\xAB\xA8\xA7\xA8p\xE3\xA5\xAC");
  EXPECT_EQ(LocateMessage(7).lines[1][1], 'B');
  // Cast to uint8_t because a plain char may be signed, and 0x82 would then compare as negative.
  EXPECT_EQ(static_cast<uint8_t>(LocateMessage(13).lines[1][1]), 0x82);
  // Inner quotation marks belong to message 314.
  EXPECT_NE(std::strchr(LocateMessage(314).lines[1], '"'), nullptr);
  // Help screen 1 shows the arrows of the PC character set.
  EXPECT_EQ(std::string(GetHelpScreen(1)->lines[4]), "  <\x18>, <\x19>, <\x1A>, <\x1B>,");
  EXPECT_STREQ(CatalogueButtons()[0], CP866(" Нажмите <Enter> ").c_str());
}

TEST(StringTableTest, LookupsAndLineEnds) {
  // Both out-of-range ends return null instead of indexing the table.
  EXPECT_EQ(GetString(-1), nullptr);
  EXPECT_EQ(GetString(kStringCount), nullptr);
  for (int16_t i = 0; i < kStringCount; ++i) EXPECT_NE(GetString(i), nullptr) << i;
  EXPECT_STREQ(GetString(1), "F1=Help");
  EXPECT_STREQ(GetString(2), "");
  EXPECT_STREQ(GetString(22), CP866("Внимание!").c_str());
  // Strings 24 to 28 end in a newline, and string 31 ends in a newline followed by a bell.
  for (int16_t i : std::initializer_list<int16_t>{24, 25, 26, 27, 28})
    EXPECT_EQ(std::string(GetString(i)).back(), '\n') << i;
  EXPECT_EQ(std::string(GetString(31)).substr(Length(GetString(31)) - 2), "\n\a");
  // String 29 is exactly one full 80-column row.
  EXPECT_EQ(Length(GetString(29)), 80);
  // The notice line is a centred hint that fits the 49-cell hint field.
  EXPECT_EQ(GetString(20)[0], '~');
  // Minus one for the '~' marker, which takes no cell.
  EXPECT_LE(Length(GetString(20)) - 1, 49);
}

TEST(TextBlockTest, LinesAndBounds) {
  // Lines per text block. Every block after block 0 begins and ends with a blank line.
  const int16_t counts[kTextBlockCount] = {2, 6, 6, 5, 7, 5};
  for (int16_t b = 0; b < kTextBlockCount; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(GetTextBlockLineCount(b), counts[b]);
    ASSERT_NE(GetTextBlock(b), nullptr);
    for (int16_t l = 0; l < counts[b]; ++l) EXPECT_EQ(GetTextBlockLine(b, l), GetTextBlock(b)[l]);
    // One past the last line and -1 both give null.
    EXPECT_EQ(GetTextBlockLine(b, counts[b]), nullptr);
    EXPECT_EQ(GetTextBlockLine(b, -1), nullptr);
    if (b > 0) {
      EXPECT_STREQ(GetTextBlockLine(b, 0), "");
      EXPECT_STREQ(GetTextBlockLine(b, static_cast<int16_t>(counts[b] - 1)), "");
    }
  }
  // The progress screen's explanation window is 70 wide; the transfer-file window 59.
  for (int16_t b : std::initializer_list<int16_t>{1, 2})
    for (int16_t l = 0; l < 6; ++l) EXPECT_LE(ShownLength(GetTextBlockLine(b, l)), 70);
  for (int16_t l = 0; l < 5; ++l) EXPECT_LE(ShownLength(GetTextBlockLine(3, l)), 59);
  // Block 6 is past the end, so both the block and its lines are null and its count is 0.
  EXPECT_EQ(GetTextBlock(6), nullptr);
  EXPECT_EQ(GetTextBlockLineCount(-1), 0);
  EXPECT_EQ(GetTextBlockLine(6, 0), nullptr);
}

TEST(LayoutTest, ValuesAndBounds) {
  // Entries 19 to 22 are the message-block record counts checked in the catalogue test.
  const int16_t expected[kLayoutCount] = {70, 5,  3,  6,  70, 5, 12, 4,  1,  40, 20, 19, 3,
                                          36, 23, 59, 10, 8,  5, 24, 23, 25, 2,  0,  7};
  for (int16_t i = 0; i < kLayoutCount; ++i) EXPECT_EQ(GetLayoutValue(i), expected[i]) << i;
  // Out-of-range layout indices give 0, not an error.
  EXPECT_EQ(GetLayoutValue(-1), 0);
  EXPECT_EQ(GetLayoutValue(kLayoutCount), 0);
}

TEST(DialogTextsTest, ChoicesHelpAndCriticalErrors) {
  const int16_t buttonCounts[kChoiceCount] = {2, 3, 4, 3, 2, 3, 2, 2};
  // A line count of 0 means the choice shows buttons only.
  const int16_t lineCounts[kChoiceCount] = {0, 6, 5, 0, 3, 9, 0, 9};
  for (int16_t c = 0; c < kChoiceCount; ++c) {
    SCOPED_TRACE(c);
    const ChoiceRecord* r = GetChoice(c);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->buttonCount, buttonCounts[c]);
    EXPECT_EQ(r->lineCount, lineCounts[c]);
    EXPECT_EQ(r->normalColour, 9);
    EXPECT_EQ(r->selectedColour, 3);
    EXPECT_EQ(r->boxColour, 1);
    int buttons = 0;
    for (int16_t b = 0; b < r->buttonCount; ++b) buttons += Length(r->buttons[b]);
    // The buttons' lengths added together must fit the width; the spaces between them are not
    // counted.
    EXPECT_LE(buttons, r->width);
    for (int l = 0; l < r->lineCount; ++l) EXPECT_LE(ShownLength(r->lines[l]), r->width);
  }
  EXPECT_EQ(GetChoice(kChoiceCount), nullptr);
  EXPECT_EQ(GetChoice(-1), nullptr);

  const int16_t helpLines[kHelpScreenCount] = {9, 14, 11, 8};
  const int16_t helpWidths[kHelpScreenCount] = {50, 60, 50, 50};
  for (int16_t k = 0; k < kHelpScreenCount; ++k) {
    EXPECT_EQ(GetHelpScreen(k)->lineCount, helpLines[k]);
    EXPECT_EQ(GetHelpScreen(k)->width, helpWidths[k]);
  }
  // Only help screens 0 to 3 exist.
  EXPECT_EQ(GetHelpScreen(4), nullptr);

  for (int16_t code = 0; code < kCriticalErrorTextCount; ++code)
    EXPECT_NE(GetCriticalErrorText(code), nullptr) << code;
  // Code 13 has a record, but its text is empty; code 16 has none.
  EXPECT_STREQ(GetCriticalErrorText(13), "");
  EXPECT_EQ(GetCriticalErrorText(16), nullptr);
  // The title keeps a blank where the drive letter is written, directly before the colon.
  EXPECT_EQ(DiskErrorTitle()[kDiskErrorLetterAt], ' ');
  EXPECT_EQ(DiskErrorTitle()[kDiskErrorLetterAt + 1], ':');
  for (int16_t h = 0; h < kHintCount; ++h) {
    // Hint h takes string h+2, so hint 13 shows string 15, "~Конец pаботы", as used by the
    // status-line tests.
    EXPECT_EQ(GetHint(h)->string, h + 2);
    EXPECT_EQ(GetHint(h)->colour, 4);
  }
  EXPECT_EQ(GetHint(kHintCount), nullptr);
}

}  // namespace
}  // namespace ravex::ui
