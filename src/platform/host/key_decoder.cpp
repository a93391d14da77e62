#include "platform/host/key_decoder.h"

#include <string>
#include <vector>

#include "platform/cp866.h"
#include "platform/host/key_table.h"

namespace ravex::platform::host {

std::optional<uint8_t> ByteQueue::Take() {
  if (bytes_.empty()) return std::nullopt;
  const uint8_t b = bytes_.front();
  bytes_.pop_front();
  return b;
}

namespace {

constexpr uint8_t kEscByte = 0x1B;

// The bytes taken for the key being decoded, so that an incomplete key can
// be given back whole.
class Cursor {
 public:
  explicit Cursor(ByteSource& source) : source_(source) {}
  std::optional<uint8_t> Take() {
    const auto b = source_.Take();
    if (b) taken_.push_back(*b);
    return b;
  }
  // Gives back the last byte taken (it starts the next key).
  void GiveBackLast() {
    source_.GiveBack(taken_.back());
    taken_.pop_back();
  }
  void GiveBackAll() {
    while (!taken_.empty()) GiveBackLast();
  }
  std::size_t Count() const { return taken_.size(); }

 private:
  ByteSource& source_;
  std::vector<uint8_t> taken_;
};

struct Decoded {
  enum class Status { kEvent, kDropped, kIncomplete };
  Status status = Status::kDropped;
  KeyEvent event{};
};

Decoded Key(KeyCode code) {
  return {Decoded::Status::kEvent, {KeyEvent::Kind::kKey, code}};
}
Decoded Break() {
  return {Decoded::Status::kEvent, {KeyEvent::Kind::kBreak, 0}};
}
Decoded Dropped() {
  return {};
}
Decoded Incomplete(Cursor& c) {
  c.GiveBackAll();
  return {Decoded::Status::kIncomplete, {}};
}

std::optional<KeyCode> TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return keys::kHome;
    case 2:
      return keys::kIns;
    case 3:
      return keys::kDel;
    case 4:
    case 8:
      return keys::kEnd;
    case 5:
      return keys::kPgUp;
    case 6:
      return keys::kPgDn;
    case 11:
      return keys::kF1;
    case 12:
      return keys::kF2;
    case 13:
      return keys::kF3;
    case 14:
      return keys::kF4;
    case 15:
      return keys::kF5;
    case 17:
      return keys::kF6;
    case 18:
      return keys::kF7;
    case 19:
      return keys::kF8;
    case 20:
      return keys::kF9;
    case 21:
      return keys::kF10;
    case 23:
      return 0x8500;  // F11
    case 24:
      return 0x8600;  // F12
    default:
      return std::nullopt;
  }
}

// Final letters shared by the CSI and SS3 forms (cursor keys, and F1..F4 as
// xterm sends them with modifiers or in SS3 form).
std::optional<KeyCode> LetterKey(uint8_t f) {
  switch (f) {
    case 'A':
      return keys::kUp;
    case 'B':
      return keys::kDown;
    case 'C':
      return keys::kRight;
    case 'D':
      return keys::kLeft;
    case 'H':
      return keys::kHome;
    case 'F':
      return keys::kEnd;
    case 'P':
      return keys::kF1;
    case 'Q':
      return keys::kF2;
    case 'R':
      return keys::kF3;
    case 'S':
      return keys::kF4;
    default:
      return std::nullopt;
  }
}

// The keypad in application mode (SS3 forms); with NumLock on, as a PC
// reports the keypad digits.
std::optional<KeyCode> KeypadKey(uint8_t f) {
  static constexpr KeyCode kDigits[10] = {0x5230, 0x4F31, 0x5032, 0x5133, 0x4B34,
                                          0x4C35, 0x4D36, 0x4737, 0x4838, 0x4939};
  if (f >= 'p' && f <= 'y') return kDigits[f - 'p'];
  switch (f) {
    case 'M':
      return keys::kEnter;
    case 'k':
      return keys::kGrayPlus;
    case 'm':
      return keys::kGrayMinus;
    case 'j':
      return 0x372A;  // gray *
    case 'o':
      return 0x352F;  // gray /
    case 'n':
      return 0x532E;  // keypad .
    default:
      return std::nullopt;
  }
}

// ESC [ [ A..E: the Linux console's F1..F5.
Decoded DecodeLinuxFunctionKey(Cursor& c, bool timedOut) {
  const auto f = c.Take();
  if (!f) return timedOut ? Dropped() : Incomplete(c);
  if (*f >= 'A' && *f <= 'E') return Key(static_cast<KeyCode>(keys::kF1 + ((*f - 'A') << 8)));
  return Dropped();
}

// ESC [ params final.  Modifiers after a semicolon (";2" for Shift, ";5" for
// Ctrl) are ignored: the program knows only the plain keys.  Parameter bytes
// of any length belong to the sequence, so a long one is dropped whole rather
// than typed as digits.
Decoded DecodeCsi(Cursor& c, bool timedOut) {
  int first = 0;
  bool inFirst = true;
  for (;;) {
    const auto b = c.Take();
    if (!b) return timedOut ? Dropped() : Incomplete(c);
    if (*b == '[' && c.Count() == 3) return DecodeLinuxFunctionKey(c, timedOut);
    if (*b >= '0' && *b <= '9') {
      if (inFirst && first < 1000) first = first * 10 + (*b - '0');
      continue;
    }
    if (*b >= 0x3A && *b <= 0x3F) {  // ; and the private markers
      inFirst = false;
      continue;
    }
    if (*b < 0x20 || *b > 0x7E) {  // not part of any sequence: it starts the next key
      c.GiveBackLast();
      return Dropped();
    }
    std::optional<KeyCode> key;
    if (*b == '~')
      key = TildeKey(first);
    else if (*b == 'Z')
      key = 0x0F00;  // Shift-Tab
    else
      key = LetterKey(*b);
    return key ? Key(*key) : Dropped();
  }
}

// ESC O [modifier digits] final.
Decoded DecodeSs3(Cursor& c, bool timedOut) {
  for (;;) {
    const auto b = c.Take();
    if (!b) {
      if (!timedOut) return Incomplete(c);
      // ESC O and nothing more is what Alt-O sends.
      return c.Count() == 2 ? Key(*AltKeyForLetter('O')) : Dropped();
    }
    if (*b >= '0' && *b <= '9') continue;
    if (const auto key = LetterKey(*b)) return Key(*key);
    if (const auto key = KeypadKey(*b)) return Key(*key);
    if (*b < 0x20 || *b > 0x7E) c.GiveBackLast();
    return Dropped();
  }
}

Decoded DecodeEscape(Cursor& c, bool timedOut) {
  const auto b = c.Take();
  if (!b) return timedOut ? Key(keys::kEsc) : Incomplete(c);
  if (*b == '[') return DecodeCsi(c, timedOut);
  if (*b == 'O') return DecodeSs3(c, timedOut);
  if (const auto alt = AltKeyForLetter(static_cast<char>(*b))) return Key(*alt);
  if (*b >= '1' && *b <= '9') return Key(static_cast<KeyCode>((0x78 + *b - '1') << 8));
  if (*b == '0') return Key(0x8100);
  // Esc followed by a key that no sequence continues with: two keys typed
  // quickly (a second Esc, Enter), so the Esc stands and the rest follows.
  if (*b < 0x20 || *b == 0x7F) {
    c.GiveBackLast();
    return Key(keys::kEsc);
  }
  return Dropped();
}

Decoded DecodeUtf8Character(Cursor& c, uint8_t lead, bool timedOut) {
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  else
    return Dropped();
  std::string bytes(1, static_cast<char>(lead));
  while (bytes.size() < length) {
    const auto b = c.Take();
    if (!b) return timedOut ? Dropped() : Incomplete(c);
    if ((*b & 0xC0) != 0x80) {
      c.GiveBackLast();
      return Dropped();
    }
    bytes.push_back(static_cast<char>(*b));
  }
  std::size_t i = 0;
  const char32_t cp = platform::DecodeUtf8(bytes, i);
  if (cp == 0xFFFD || i != bytes.size()) return Dropped();
  const auto key = KeyForCharacter(cp);
  return key ? Key(*key) : Dropped();
}

Decoded DecodeSingleByte(uint8_t b) {
  switch (b) {
    case 0x03:  // Ctrl-C
    case 0x1C:  // Ctrl-\, the terminal's Ctrl-Break
      return Break();
    case 0x0D:
      return Key(keys::kEnter);
    case 0x0A:
      return Key(0x1C0A);  // Ctrl-Enter
    case 0x08:
    case 0x7F:
      return Key(keys::kBackspace);
    case 0x09:
      return Key(keys::kTab);
    default:
      break;
  }
  if (b < 0x20) return Key(CtrlKeyForByte(b));
  const auto key = KeyForCharacter(b);
  return key ? Key(*key) : Dropped();
}

Decoded Decode(Cursor& c, uint8_t first, bool timedOut) {
  if (first == kEscByte) return DecodeEscape(c, timedOut);
  if (first >= 0x80) return DecodeUtf8Character(c, first, timedOut);
  return DecodeSingleByte(first);
}

}  // namespace

std::optional<KeyEvent> KeyDecoder::Next() {
  for (;;) {
    Cursor c(source_);
    const auto first = c.Take();
    if (!first) {
      pendingSince_.reset();
      return std::nullopt;
    }
    const uint64_t now = nowMs_();
    const bool timedOut = pendingSince_ && now - *pendingSince_ >= kEscDelayMs;
    const Decoded d = Decode(c, *first, timedOut);
    if (d.status == Decoded::Status::kIncomplete) {
      if (!pendingSince_) pendingSince_ = now;
      return std::nullopt;
    }
    pendingSince_.reset();
    if (d.status == Decoded::Status::kEvent) return d.event;
  }
}

std::optional<uint64_t> KeyDecoder::PendingTimeout() const {
  if (!pendingSince_) return std::nullopt;
  const uint64_t waited = nowMs_() - *pendingSince_;
  return waited >= kEscDelayMs ? 0 : kEscDelayMs - waited;
}

}  // namespace ravex::platform::host
