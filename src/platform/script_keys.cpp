#include "platform/script_keys.h"

namespace ravex::platform {

KeySource::Result ScriptKeySource::Check(KeyCode& key) {
  // A person who types only when asked: a check finds nothing unless the next
  // key was typed ahead.
  if (next_ < keys_.size() && keys_[next_].poll) {
    key = keys_[next_++].code;
    return Result::kKey;
  }
  return Result::kNone;
}

KeySource::Result ScriptKeySource::Wait(KeyCode& key) {
  if (next_ >= keys_.size()) return Result::kExhausted;
  key = keys_[next_++].code;
  return Result::kKey;
}

}  // namespace ravex::platform
