// The checker's command line: ravexchk [--cure] [--full] [--table-dir DIR] D: ...
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ravex::checker {

struct Options {
  bool help = false;
  bool version = false;
  bool cure = false;
  bool full = false;  // digest every file, whatever the snapshot says
  unsigned jobs = 0;  // files digested at once; 0: one per core
  // Files handed to the digesting threads in one go (not on the command
  // line): enough that the threads rarely wait for each other at its end.
  std::size_t batch = std::size_t{1} << 16;
  std::string tableDir;  // CP866 DOS path ending with a backslash; empty for general tables
  std::string drives;    // upper-case letters in command-line order, no repeats
};

// Arguments as the host gives them (UTF-8).  False with a one-line reason.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error);

// The --help text, UTF-8.
const char* UsageText();
// The --version text.
const char* VersionText();

}  // namespace ravex::checker
