// Key decoding from the bytes real terminals send.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/key_decoder.h"
#include "platform/host/terminal_keys.h"

namespace ravex::platform::host {
namespace {

// Runs a KeyDecoder over a ByteQueue with a fake millisecond clock that moves only in Advance, so
// the Esc delay is tested without sleeping. decoder_ is declared last, so queue_ and now_ already
// exist when the constructor hands them to it.
class Keyboard {
 public:
  Keyboard() : decoder_(queue_, [this] { return now_; }) {}

  // Only queues the bytes; nothing is decoded until Next is called.
  void Type(std::string_view bytes) {
    for (char c : bytes) queue_.Feed(static_cast<uint8_t>(c));
  }
  void Advance(uint64_t ms) { now_ += ms; }
  std::optional<KeyEvent> Next() { return decoder_.Next(); }
  KeyDecoder& decoder() { return decoder_; }

  // Every key the bytes give once the person has stopped typing (the Esc
  // delay has passed).
  std::vector<KeyCode> Keys() {
    std::vector<KeyCode> out;
    // The first round drains whatever decodes at once. Advancing by kEscDelayMs then lets a held
    // Esc or a cut-off sequence resolve in the second round. Break events are skipped.
    for (int round = 0; round < 2; ++round) {
      while (const auto e = Next())
        if (e->kind == KeyEvent::Kind::kKey) out.push_back(e->code);
      Advance(KeyDecoder::kEscDelayMs);
    }
    return out;
  }

 private:
  ByteQueue queue_;
  uint64_t now_ = 1000;
  KeyDecoder decoder_;
};

// One table row: a label for failure output, the raw terminal bytes, and the expected codes, each
// with the scan code in the high byte and the character, or 0, in the low byte.
struct Case {
  const char* what;
  std::string bytes;
  std::vector<KeyCode> keys;
};

// Built once in a function-local static so both decoder tests share the rows. Unknown or malformed
// input must give no key but must not swallow the next byte, which is why those rows end in q and
// expect 0x1071.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // xterm CSI forms
      {"xterm up", "\x1b[A", {0x4800}},
      {"xterm down", "\x1b[B", {0x5000}},
      {"xterm right", "\x1b[C", {0x4D00}},
      {"xterm left", "\x1b[D", {0x4B00}},
      {"xterm home", "\x1b[H", {0x4700}},
      {"xterm end", "\x1b[F", {0x4F00}},
      {"home ~", "\x1b[1~", {0x4700}},
      {"ins", "\x1b[2~", {0x5200}},
      {"del", "\x1b[3~", {0x5300}},
      {"end ~", "\x1b[4~", {0x4F00}},
      {"pgup", "\x1b[5~", {0x4900}},
      {"pgdn", "\x1b[6~", {0x5100}},
      {"rxvt home", "\x1b[7~", {0x4700}},
      {"rxvt end", "\x1b[8~", {0x4F00}},
      {"F1 ~", "\x1b[11~", {0x3B00}},
      {"F2 ~", "\x1b[12~", {0x3C00}},
      {"F3 ~", "\x1b[13~", {0x3D00}},
      {"F4 ~", "\x1b[14~", {0x3E00}},
      {"F5", "\x1b[15~", {0x3F00}},
      {"F6", "\x1b[17~", {0x4000}},
      {"F7", "\x1b[18~", {0x4100}},
      {"F8", "\x1b[19~", {0x4200}},
      {"F9", "\x1b[20~", {0x4300}},
      {"F10", "\x1b[21~", {0x4400}},
      {"ctrl-up, modifier ignored", "\x1b[1;5A", {0x4800}},
      {"shift-F1, modifier ignored", "\x1b[1;2P", {0x3B00}},
      {"ctrl-del, modifier ignored", "\x1b[3;5~", {0x5300}},
      {"shift-F10, modifier ignored", "\x1b[21;2~", {0x4400}},
      // vt100 / xterm SS3 forms
      {"ss3 up", "\x1bOA", {0x4800}},
      {"ss3 down", "\x1bOB", {0x5000}},
      {"ss3 right", "\x1bOC", {0x4D00}},
      {"ss3 left", "\x1bOD", {0x4B00}},
      {"ss3 home", "\x1bOH", {0x4700}},
      {"ss3 end", "\x1bOF", {0x4F00}},
      {"ss3 F1", "\x1bOP", {0x3B00}},
      {"ss3 F2", "\x1bOQ", {0x3C00}},
      {"ss3 F3", "\x1bOR", {0x3D00}},
      {"ss3 F4", "\x1bOS", {0x3E00}},
      {"old xterm shift-F1", "\x1bO2P", {0x3B00}},
      {"keypad plus", "\x1bOk", {0x4E2B}},
      {"keypad minus", "\x1bOm", {0x4A2D}},
      {"keypad enter", "\x1bOM", {0x1C0D}},
      // Linux console
      {"linux F1", "\x1b[[A", {0x3B00}},
      {"linux F2", "\x1b[[B", {0x3C00}},
      {"linux F3", "\x1b[[C", {0x3D00}},
      {"linux F4", "\x1b[[D", {0x3E00}},
      {"linux F5", "\x1b[[E", {0x3F00}},
      // single bytes
      {"enter", "\r", {0x1C0D}},
      {"backspace DEL", "\x7f", {0x0E08}},
      {"backspace BS", "\b", {0x0E08}},
      {"tab", "\t", {0x0F09}},
      {"space", " ", {0x3920}},
      {"main plus is gray plus", "+", {0x4E2B}},
      {"main minus is gray minus", "-", {0x4A2D}},
      {"letters", "aZ", {0x1E61, 0x2C5A}},
      {"digits and punctuation", "1\\.", {0x0231, 0x2B5C, 0x342E}},
      {"ctrl-a", "\x01", {0x1E01}},
      {"ctrl-z", "\x1a", {0x2C1A}},
      // Alt+letter: Esc and the letter
      {"alt-x", "\x1bx", {0x2D00}},
      {"alt-q", "\x1bq", {0x1000}},
      {"alt-a",
       "\x1b"
       "a",
       {0x1E00}},
      {"alt-m", "\x1bm", {0x3200}},
      {"alt-z upper", "\x1bZ", {0x2C00}},
      // UTF-8 characters to CP866, scan code of the ЙЦУКЕН key
      {"cyrillic й", "й", {0x10A9}},
      {"cyrillic Ж", "Ж", {0x2786}},
      {"cyrillic ф", "ф", {0x1EE4}},
      {"cyrillic я", "я", {0x2CEF}},
      {"cyrillic ё", "ё", {0x29F1}},
      {"numero sign has no key", "№", {0x00FC}},
      // several keys in one read
      {"sequence then text", "\x1b[Aab", {0x4800, 0x1E61, 0x3062}},
      {"two escapes", "\x1b\x1b", {0x011B, 0x011B}},
      {"escape then enter", "\x1b\r", {0x011B, 0x1C0D}},
      {"escape then sequence", "\x1b\x1b[B", {0x011B, 0x5000}},
      // unknown sequences and undecodable bytes are dropped, never typed
      {"unknown tilde number", "\x1b[99~x", {0x2D78}},
      {"keypad 5 center", "\x1b[E", {}},
      {"unknown final", "\x1b[1;5Xq", {0x1071}},
      {"unknown ss3", "\x1bOzq", {0x1071}},
      {"mouse-like private", "\x1b[?1;2cq", {0x1071}},
      {"stray continuation byte", "\x80q", {0x1071}},
      {"invalid lead byte", "\xffq", {0x1071}},
      {"truncated utf-8", "\xd0q", {0x1071}},
      {"character outside CP866", "\xf0\x9f\x98\x80q", {0x1071}},
      {"overlong utf-8", "\xc0\xafq", {0x1071}},
  };
  return cases;
}

TEST(HostKeyDecoder, DecodesTerminalSequences) {
  for (const auto& c : Cases()) {
    Keyboard kb;
    kb.Type(c.bytes);
    EXPECT_EQ(kb.Keys(), c.keys) << c.what;
  }
}

TEST(HostKeyDecoder, EveryCaseAlsoDecodesWhenTypedAfterAnotherKey) {
  // The decoder's state after one key must not change the next.
  for (const auto& c : Cases()) {
    Keyboard kb;
    // The prefix and the case are queued together, so the decoder must find where the up-arrow
    // sequence ends; each expected list starts with its 0x4800.
    kb.Type("\x1b[A" + c.bytes);
    std::vector<KeyCode> expected{0x4800};
    expected.insert(expected.end(), c.keys.begin(), c.keys.end());
    EXPECT_EQ(kb.Keys(), expected) << c.what;
  }
}

// A lone Esc may start a sequence, so it is held. PendingTimeout reports the milliseconds left,
// from kEscDelayMs down to 1, and is empty again once the Esc comes out as 0x011B.
TEST(HostKeyDecoder, LoneEscWaitsForItsDelay) {
  Keyboard kb;
  kb.Type("\x1b");
  EXPECT_FALSE(kb.Next());
  EXPECT_EQ(kb.decoder().PendingTimeout(), KeyDecoder::kEscDelayMs);
  kb.Advance(KeyDecoder::kEscDelayMs - 1);
  EXPECT_FALSE(kb.Next());
  EXPECT_EQ(kb.decoder().PendingTimeout(), 1u);
  kb.Advance(1);
  const auto e = kb.Next();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, 0x011B);
  EXPECT_FALSE(kb.decoder().PendingTimeout());
}

// The pieces arrive 20 ms apart, inside the delay, so Esc [21~ still decodes as one F10 key,
// 0x4400.
TEST(HostKeyDecoder, SequenceArrivingInPiecesWithinTheDelayIsOneKey) {
  Keyboard kb;
  kb.Type("\x1b");
  EXPECT_FALSE(kb.Next());
  kb.Advance(20);
  kb.Type("[2");
  EXPECT_FALSE(kb.Next());
  kb.Advance(20);
  kb.Type("1~");
  const auto e = kb.Next();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, 0x4400);
  EXPECT_FALSE(kb.Next());
}

// When the delay runs out mid-sequence, the partial bytes are dropped and nothing is left pending.
// The later ~ is therefore typed as itself.
TEST(HostKeyDecoder, SequenceCutOffByTheDelayIsDropped) {
  Keyboard kb;
  kb.Type("\x1b[1");
  EXPECT_FALSE(kb.Next());
  kb.Advance(KeyDecoder::kEscDelayMs);
  EXPECT_FALSE(kb.Next());  // dropped, nothing typed
  EXPECT_FALSE(kb.decoder().PendingTimeout());
  kb.Type("~");
  const auto e = kb.Next();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, 0x297E);  // a new key, not the end of the old sequence
}

// Esc O is also the SS3 prefix, so it is held. With nothing after it, it becomes Alt+O: scan 0x18
// with no character.
TEST(HostKeyDecoder, EscOAloneIsAltO) {
  Keyboard kb;
  kb.Type("\x1bO");
  EXPECT_FALSE(kb.Next());
  kb.Advance(KeyDecoder::kEscDelayMs);
  const auto e = kb.Next();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, 0x1800);
}

// The UTF-8 lead byte 0xD0 is held until its continuation byte arrives 10 ms later, and the two
// then give one key.
TEST(HostKeyDecoder, SplitUtf8CharacterWaitsForItsSecondByte) {
  Keyboard kb;
  kb.Type("\xd0");
  EXPECT_FALSE(kb.Next());
  kb.Advance(10);
  kb.Type("\x96");  // Ж
  const auto e = kb.Next();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, 0x2786);
}

TEST(HostKeyDecoder, CtrlCAndCtrlBackslashAreBreaksNotKeys) {
  Keyboard kb;
  kb.Type(
      "\x03"
      "a\x1c");
  const auto first = kb.Next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind, KeyEvent::Kind::kBreak);
  const auto key = kb.Next();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->kind, KeyEvent::Kind::kKey);
  EXPECT_EQ(key->code, 0x1E61);
  const auto second = kb.Next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->kind, KeyEvent::Kind::kBreak);
  EXPECT_FALSE(kb.Next());
}

// A run of parameters far longer than any known sequence is dropped whole. Decoding resumes after
// the ~, giving only a.
TEST(HostKeyDecoder, LongSequenceIsDroppedWholeNotTypedAsDigits) {
  Keyboard kb;
  kb.Type("\x1b[" + std::string(40, '1') + "~a");
  EXPECT_EQ(kb.Keys(), std::vector<KeyCode>{0x1E61});
}

// The reader around the decoder, on a pipe standing in for the terminal.
class HostPipeKeyboard : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(fds_), 0); }
  void TearDown() override {
    ::close(fds_[0]);
    // The write end may already be closed and set to -1 by Hangup.
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  void Type(std::string_view bytes) {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Hangup() {
    ::close(fds_[1]);
    fds_[1] = -1;
  }
  int fds_[2] = {-1, -1};
  int breaks_ = 0;
};

TEST_F(HostPipeKeyboard, ChecksAndWaitsDeliverKeysAndBreaks) {
  TerminalKeySource keys(fds_[0], [this] { ++breaks_; });
  KeyCode key = 0;
  EXPECT_EQ(keys.Check(key), KeySource::Result::kNone);
  Type("\x1b[A\x03x\x1c");
  // Checks close together look at the terminal only once.
  std::this_thread::sleep_for(std::chrono::milliseconds(TerminalKeySource::kCheckSpacingMs + 1));
  EXPECT_EQ(keys.Check(key), KeySource::Result::kKey);
  EXPECT_EQ(key, 0x4800);
  EXPECT_EQ(keys.Wait(key), KeySource::Result::kKey);
  EXPECT_EQ(key, 0x2D78);
  EXPECT_EQ(breaks_, 1);
  EXPECT_EQ(keys.Wait(key), KeySource::Result::kNone);  // a tick passes without a key
  EXPECT_EQ(breaks_, 2);
}

// The held Esc must resolve across Wait calls once its delay passes. Up to five extra waits are
// allowed, and fewer than three must be needed.
TEST_F(HostPipeKeyboard, LoneEscArrivesWithinAFewWaits) {
  TerminalKeySource keys(fds_[0], nullptr);
  Type("\x1b");
  KeyCode key = 0;
  int waits = 0;
  while (keys.Wait(key) != KeySource::Result::kKey && waits < 5) ++waits;
  EXPECT_EQ(key, 0x011B);
  EXPECT_LT(waits, 3);
}

// The q already in the pipe is still delivered after the writer closes. The next Wait returns
// kExhausted instead of blocking.
TEST_F(HostPipeKeyboard, HangupEndsTheWaitingInsteadOfHanging) {
  TerminalKeySource keys(fds_[0], nullptr);
  Type("q");
  Hangup();
  KeyCode key = 0;
  EXPECT_EQ(keys.Wait(key), KeySource::Result::kKey);
  EXPECT_EQ(key, 0x1071);
  EXPECT_EQ(keys.Wait(key), KeySource::Result::kExhausted);
}

}  // namespace
}  // namespace ravex::platform::host
