// Runs a built binary the way a user would, headless: drive mounts, a key
// script and a screen dump file in a temporary directory of its own.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ravex::testing {

struct RunResult {
  int status = -1;     // exit status, or 128 + signal
  std::string out;     // standard output (UTF-8)
  std::string err;     // standard error
  std::string screen;  // the RAVEX_SCREEN dumps (UTF-8)
};

class HeadlessRun {
 public:
  HeadlessRun();
  ~HeadlessRun();

  // A fresh host directory mounted as letter (created unless missing is set).
  std::filesystem::path Mount(char letter, bool readOnly = false, bool missing = false);
  void Keys(const std::string& script) { keys_ = script; }
  void Env(const std::string& name, const std::string& value) { env_[name] = value; }
  const std::filesystem::path& root() const { return root_; }

  RunResult Run(const std::string& binary, const std::vector<std::string>& args);
  // Runs the binary under a tracer that counts its system calls that open,
  // write, cut, sync, close, delete, rename or change the attributes or time
  // of something on a mounted drive, and kills it with SIGKILL as it enters
  // the killAt-th of them, before the call does anything (0: never).
  // counted is how many it made.
  RunResult RunKilledAt(const std::string& binary, const std::vector<std::string>& args, int killAt,
                        int& counted);

  // The screens of a dump, each 25 rows joined by "\n".
  static std::vector<std::string> Screens(const std::string& dump);
  // Row (1..25) of a screen, as UTF-8.
  static std::string Row(const std::string& screen, int row);

 private:
  // The child's side of a run: standard files, environment, exec.
  [[noreturn]] void ExecChild(const std::string& binary, const std::vector<std::string>& args,
                              bool traced);
  void WriteKeys();
  RunResult Collect(int status);

  std::filesystem::path root_;
  std::vector<std::filesystem::path> mounted_;
  std::string drives_;
  std::string keys_;
  std::map<std::string, std::string> env_;
};

}  // namespace ravex::testing
