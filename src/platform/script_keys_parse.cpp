// The key script: key names, single characters and quoted texts, separated
// by blanks or line ends; a line whose first non-blank character is # is a
// comment.  The prefix poll: types the entry ahead (see ScriptKeySource).
#include <optional>

#include "platform/cp866.h"
#include "platform/host/key_table.h"
#include "platform/script_keys.h"

namespace ravex::platform {

namespace {

constexpr std::string_view kPollPrefix = "poll:";

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The keys that type text; nothing when some character has no key.
std::optional<std::vector<KeyCode>> KeysForText(std::string_view utf8) {
  std::vector<KeyCode> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, i);
    const auto key = cp == 0xFFFD ? std::nullopt : host::KeyForCharacter(cp);
    if (!key) return std::nullopt;
    out.push_back(*key);
  }
  return out;
}

bool IsSingleCharacter(std::string_view utf8) {
  std::size_t i = 0;
  DecodeUtf8(utf8, i);
  return i == utf8.size();
}

// One entry without its poll: prefix: a key name, one character, or a text
// in double quotes.
std::optional<std::vector<KeyCode>> KeysForEntry(std::string_view entry) {
  if (entry.empty()) return std::nullopt;
  if (entry.size() >= 3 && entry.front() == '"' && entry.back() == '"')
    return KeysForText(entry.substr(1, entry.size() - 2));
  if (IsSingleCharacter(entry)) return KeysForText(entry);
  if (const auto key = host::NamedKey(entry)) return std::vector<KeyCode>{*key};
  return std::nullopt;
}

// The entry starting at text[i]: up to the next blank or line end, except that
// a quoted text runs to its closing quote on the same line.
std::string_view NextEntry(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  std::size_t j = i;
  if (text.substr(j, kPollPrefix.size()) == kPollPrefix) j += kPollPrefix.size();
  if (j < text.size() && text[j] == '"') {
    const std::size_t close = text.find('"', j + 1);
    const std::size_t eol = text.find('\n', j + 1);
    if (close != std::string_view::npos && close < eol) j = close + 1;
  }
  while (j < text.size() && !IsBlank(text[j]) && text[j] != '\n') ++j;
  i = j;
  return text.substr(start, j - start);
}

void SkipComment(std::string_view text, std::size_t& i) {
  const std::size_t eol = text.find('\n', i);
  i = eol == std::string_view::npos ? text.size() : eol;
}

}  // namespace

bool ParseKeyScript(std::string_view text, std::vector<ScriptKey>& out, std::string& error) {
  out.clear();
  bool lineStart = true;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\n') {
      lineStart = true;
      ++i;
      continue;
    }
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    if (c == '#' && lineStart) {
      SkipComment(text, i);
      continue;
    }
    lineStart = false;
    const std::string_view entry = NextEntry(text, i);
    const bool poll = entry.substr(0, kPollPrefix.size()) == kPollPrefix;
    const auto codes = KeysForEntry(poll ? entry.substr(kPollPrefix.size()) : entry);
    if (!codes) {
      error = std::string(entry);
      out.clear();
      return false;
    }
    for (KeyCode k : *codes) out.push_back({k, poll});
  }
  return true;
}

}  // namespace ravex::platform
