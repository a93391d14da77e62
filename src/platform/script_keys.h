// The key script of headless runs and tests: a person at the keyboard who
// types only when the program waits.  A key marked poll is typed ahead and is
// seen by the very next check or wait.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices.h"

namespace ravex::platform {

struct ScriptKey {
  KeyCode code = 0;
  bool poll = false;
};

// Parses the RAVEX_KEYS file text.  On a bad key name returns false and puts
// the offending entry into error.
bool ParseKeyScript(std::string_view text, std::vector<ScriptKey>& out, std::string& error);

class ScriptKeySource : public KeySource {
 public:
  explicit ScriptKeySource(std::vector<ScriptKey> keys) : keys_(std::move(keys)) {}
  Result Check(KeyCode& key) override;
  Result Wait(KeyCode& key) override;
  void Append(ScriptKey k) { keys_.push_back(k); }
  std::size_t Remaining() const { return keys_.size() - next_; }

 private:
  std::vector<ScriptKey> keys_;
  std::size_t next_ = 0;
};

}  // namespace ravex::platform
