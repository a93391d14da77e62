// The program's fixed texts and small tables: the message catalogue, the
// string table, the text blocks, the layout table, the questions, the help
// screens and the critical-error texts.  Every text is null-terminated CP866,
// drawn byte for byte.  Lookups outside a table give null or 0.
#pragma once

#include <cstdint>
#include <span>

namespace ravex::ui {

// One catalogue message: its lines end with a null entry.
struct MessageRecord {
  const char* const* lines;
  int16_t boxColour;     // palette index of frame and text
  int16_t buttonColour;  // palette index of the button
  int16_t width;         // interior width
};

inline constexpr int16_t kMessageBlockCount = 4;

// The records of message block 0-3 (first, second, third, common), or an
// empty span.  ShowMessage finds a record through LocateMessage.
std::span<const MessageRecord> MessageBlockRecords(int16_t block);
int16_t MessageBlockBase(int16_t block);
// The record of a message id; an id past its block's end (or negative) gets
// the block's last record, the overflow message.
const MessageRecord& LocateMessage(int16_t id);
// The one button of every catalogue box.
const char* const* CatalogueButtons();
inline constexpr int16_t kCatalogueButtonCount = 1;

inline constexpr int16_t kStringCount = 33;
inline constexpr int16_t kTextBlockCount = 6;
inline constexpr int16_t kLayoutCount = 25;

const char* GetString(int16_t index);
const char* const* GetTextBlock(int16_t block);
int16_t GetTextBlockLineCount(int16_t block);
const char* GetTextBlockLine(int16_t block, int16_t line);
int16_t GetLayoutValue(int16_t index);

// A question shown by ShowChoice.  lines has exactly lineCount entries.
struct ChoiceRecord {
  const char* const* buttons;
  int16_t buttonCount;
  const char* title;
  int16_t normalColour;
  int16_t selectedColour;
  const char* const* lines;
  uint8_t lineCount;
  uint8_t boxColour;
  int16_t width;
};

inline constexpr int16_t kChoiceCount = 8;
// Null outside 0-7.
const ChoiceRecord* GetChoice(int16_t id);

struct HelpScreen {
  const char* const* lines;
  int16_t lineCount;
  int16_t width;
};

inline constexpr int16_t kHelpScreenCount = 4;
// Null outside 0-3.
const HelpScreen* GetHelpScreen(int16_t screen);
const char* HelpTitle();        // "Help"
const char* HelpKeyReminder();  // the text on the bottom border of a help window

// One line of status-line hint: a string number and a palette index.
struct HintEntry {
  int16_t string;
  int16_t colour;
};

inline constexpr int16_t kHintCount = 20;
// Null outside 0-19.
const HintEntry* GetHint(int16_t hint);

inline constexpr int16_t kCriticalErrorTextCount = 16;
// The line of the critical-error box for a DOS critical-error code; null
// for codes without a text.
const char* GetCriticalErrorText(int16_t code);
// "  Повторить  ", "  Прервать  ", " Игнорировать ".
const char* const* CriticalErrorButtons();
inline constexpr int16_t kCriticalErrorButtonCount = 3;
const char* DeviceErrorTitle();
// The disk-error title; the drive letter goes into character kDiskErrorLetterAt.
const char* DiskErrorTitle();
inline constexpr int16_t kDiskErrorLetterAt = 17;

}  // namespace ravex::ui
