// The RAVEX_KEYS key script.
#include <gtest/gtest.h>

#include "platform/script_keys.h"

namespace ravex::platform {
namespace {

// Keeps only the codes so a whole parse compares as one vector.
std::vector<KeyCode> Codes(const std::vector<ScriptKey>& keys) {
  std::vector<KeyCode> out;
  for (const auto& k : keys) out.push_back(k.code);
  return out;
}

// Key names match in any case. Any other token is one character, or a quoted string giving one key
// per character, each converted to CP866 with its scan code in the high byte: a is 0x1E61. Any
// whitespace separates tokens. A '#' starts a comment only as the first thing on a line; elsewhere
// it is the '#' key, so "Esc #" ends with 0x0423.
TEST(HostKeyScript, NamesAndCharacters) {
  struct Case {
    std::string text;
    std::vector<KeyCode> codes;
  };
  const Case cases[] = {
      {"Enter Esc Tab Space Backspace",
       {keys::kEnter, keys::kEsc, keys::kTab, keys::kSpace, keys::kBackspace}},
      {"Up Down Left Right Home End PgUp PgDn Ins Del",
       {keys::kUp, keys::kDown, keys::kLeft, keys::kRight, keys::kHome, keys::kEnd, keys::kPgUp,
        keys::kPgDn, keys::kIns, keys::kDel}},
      {"F1 F2 F3 F4 F5 F6 F7 F8 F9 F10",
       {keys::kF1, keys::kF2, keys::kF3, keys::kF4, keys::kF5, keys::kF6, keys::kF7, keys::kF8,
        keys::kF9, keys::kF10}},
      {"Gray+ Gray- Alt-Q Alt-X Alt-A Alt-Z",
       {keys::kGrayPlus, keys::kGrayMinus, keys::kAltQ, keys::kAltX, 0x1E00, 0x2C00}},
      {"enter ESC alt-x gray+", {keys::kEnter, keys::kEsc, keys::kAltX, keys::kGrayPlus}},
      {"a Z 1 + - \\ \"", {0x1E61, 0x2C5A, 0x0231, 0x4E2B, 0x4A2D, 0x2B5C, 0x2822}},
      {"й Ж ё №", {0x10A9, 0x2786, 0x29F1, 0x00FC}},
      {"\"C:\\VD\\\"", {0x2E43, 0x273A, 0x2B5C, 0x2F56, 0x2044, 0x2B5C}},
      {"\"a b\" x", {0x1E61, 0x3920, 0x3062, 0x2D78}},
      {"\"Да\"", {0x2684, 0x21A0}},
      {"Enter\r\n\tEsc\n\nF1", {keys::kEnter, keys::kEsc, keys::kF1}},
      {"# a comment with Unknown names\nEnter\n   # indented comment\nEsc #",
       {keys::kEnter, keys::kEsc, 0x0423}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<ScriptKey> keys;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(c.text, keys, error)) << c.text << ": " << error;
    EXPECT_EQ(Codes(keys), c.codes) << c.text;
    for (const auto& k : keys) EXPECT_FALSE(k.poll) << c.text;
  }
}

// poll: marks the next token, or every character of a quoted string, as polled. Keys without the
// prefix stay unmarked.
TEST(HostKeyScript, PollPrefixTypesAhead) {
  std::vector<ScriptKey> keys;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("Enter poll:Esc poll:\"ab\" poll:x F10", keys, error)) << error;
  ASSERT_EQ(keys.size(), 6u);
  const bool poll[] = {false, true, true, true, true, false};
  const KeyCode codes[] = {keys::kEnter, keys::kEsc, 0x1E61, 0x3062, 0x2D78, keys::kF10};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].poll, poll[i]) << i;
    EXPECT_EQ(keys[i].code, codes[i]) << i;
  }
}

// On failure the error is exactly the offending token, and the output, pre-filled here with one
// key, is left empty. An unclosed quote is reported only up to the whitespace. A trailing "# text"
// fails on the text, because there '#' is a key, not a comment.
TEST(HostKeyScript, BadEntryIsNamed) {
  const std::pair<std::string, std::string> cases[] = {
      {"Enter Foo Esc", "Foo"},
      {"F11x", "F11x"},
      {"Alt-1", "Alt-1"},
      {"Alt-", "Alt-"},
      {"poll:", "poll:"},
      {"poll:Nope", "poll:Nope"},
      {"\"open text", "\"open"},
      {"\"\"", "\"\""},
      {"\"ok\"x", "\"ok\"x"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},  // no CP866 character
      {"\"a\xf0\x9f\x98\x80\"", "\"a\xf0\x9f\x98\x80\""},
      {"\x01", "\x01"},
      {"\xff", "\xff"},
      {"Enter\nEsc # trailing\n", "trailing"},
  };
  for (const auto& [text, bad] : cases) {
    std::vector<ScriptKey> keys{{1, false}};
    std::string error;
    EXPECT_FALSE(ParseKeyScript(text, keys, error)) << text;
    EXPECT_EQ(error, bad) << text;
    EXPECT_TRUE(keys.empty()) << text;
  }
}

}  // namespace
}  // namespace ravex::platform
