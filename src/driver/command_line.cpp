/*
 * Turns the argument list into RunOptions: each argument is upper-cased in place, then read as a
 * drive, "*", or an option after a slash or dash, and an option with a value takes the rest of its
 * argument or the whole next one. After the last argument, Finish fills in a missing table
 * directory, ends it with a backslash, and succeeds only when at least one drive was chosen.
 * ListAllDrives, used by "*" and /R, reads the drives in use from DOS's list of lists in guest
 * memory.
 */
#include "driver/command_line.h"

#include <algorithm>
#include <cctype>

namespace ravex::driver {

namespace {

// Only a to z change; every other byte, CP866 letters included, stays as it is.
void UpperAscii(std::string& s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// Lower-case digits need no case here because every argument is upper-cased before it reaches
// ApplyHexName.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// /L: eleven hex pairs, eight name bytes and three extension bytes.  Digits
// that are not hexadecimal make the value unusable, and it is ignored like a
// value of the wrong length.
void ApplyHexName(const std::string& value, RunOptions& opts) {
  if (value.size() != 22) return;
  std::string bytes;
  for (std::size_t i = 0; i < 22; i += 2) {
    const int hi = HexDigit(value[i]), lo = HexDigit(value[i + 1]);
    if (hi < 0 || lo < 0) return;
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  // Example: "4142434445464748434F4D" gives the bytes ABCDEFGH and COM, so customName becomes
  // "ABCDEFGH.COM".
  opts.customName = bytes.substr(0, 8) + "." + bytes.substr(8, 3);
  opts.customNameGiven = 1;
}

class Parser {
 public:
  Parser(CommandLineContext& ctx, std::vector<std::string>& args, RunOptions& opts)
      : ctx_(ctx), args_(args), opts_(opts) {}

  int16_t Run() {
    // next_ is a member so that Value can consume the following argument as well.
    for (next_ = 0; next_ < args_.size();) {
      std::string& arg = args_[next_++];
      UpperAscii(arg);
      if (!Argument(arg)) return 1;
    }
    return Finish() ? 0 : 1;
  }

 private:
  bool Argument(const std::string& arg) {
    if (!arg.empty() && (arg[0] == '/' || arg[0] == '-')) return Option(arg.substr(1));
    if (arg == "*") {
      ListDrives();
      return true;
    }
    if (arg.size() == 2 && arg[1] == ':') {
      opts_.drives.Append(arg[0]);  // a 27th letter is dropped silently
      return true;
    }
    return false;
  }

  void ListDrives() {
    // Clearing first makes "*" and /R replace the drives named so far; drives named later are
    // still appended.
    opts_.drives.Clear();
    const int16_t n = ListAllDrives(ctx_.machine, opts_.drives.letters.data(),
                                    static_cast<int>(opts_.drives.letters.size()));
    opts_.drives.count = static_cast<uint16_t>(n);
  }

  // The value of /L, /N, /T, /W: the rest of the argument, or the whole next one.
  bool Value(const std::string& rest, std::string& value) {
    if (!rest.empty()) {
      value = rest;
      return true;
    }
    // A value-taking option as the last argument is an error.
    if (next_ >= args_.size()) return false;
    std::string& arg = args_[next_++];
    UpperAscii(arg);
    value = arg;
    return true;
  }

  bool PathValue(const std::string& rest, std::string& value) {
    if (!Value(rest, value)) return false;
    if (value.size() > kMaxPathValue) {
      ctx_.printString(kStringPathTooLong);
      return false;
    }
    return true;
  }

  // Only the bare letter counts, so "/AX" is rejected without a message.
  bool Flag(const std::string& body, uint16_t& field, uint16_t v) {
    if (body.size() != 1) return false;
    field = v;
    return true;
  }

  bool Option(const std::string& body) {
    const char letter = body.empty() ? '\0' : body[0];
    const std::string rest = body.empty() ? std::string() : body.substr(1);
    std::string value;
    switch (letter) {
      case 'A':
        return Flag(body, opts_.noScreenRestore, 1);
      case 'B':
        return Flag(body, opts_.noBackground, 1);
      case 'H':
        return Flag(body, opts_.restoreHidden, 0);
      case 'C':
      case 'P':
        if (body.size() != 1) return false;
        opts_.tableType = letter == 'C' ? kGeneralTables : kPersonalTables;
        return true;
      case 'R':
        if (body.size() != 1) return false;
        opts_.restorationMode = 1;
        ListDrives();
        return true;
      case 'F':
        if (body != "FON") return false;
        opts_.plainBackground = 1;
        return true;
      case 'M':
        if (body != "MO") return false;
        opts_.monochrome = 1;
        return true;
      case 'L':
        if (!Value(rest, value)) return false;
        ApplyHexName(value, opts_);
        return true;
      case 'N':
        if (!Value(rest, value)) return false;
        // /L always sets the name, but /N only when none was given yet, so /L wins over /N in
        // either order.
        if (value.size() == 12 && !opts_.customNameGiven) {
          opts_.customName = value;
          opts_.customNameGiven = 1;
        }
        return true;
      case 'T':
        if (!PathValue(rest, value)) return false;
        opts_.tableDir = value;
        return true;
      case 'W':
        if (!PathValue(rest, value)) return false;
        opts_.workDirGiven = 1;
        opts_.noScreenRestore = 1;
        opts_.workDir = value;
        opts_.tableDir = value;
        return true;
      default:
        // With /A or /W already seen, an unknown option is skipped silently, so "/A /Z" passes
        // while "/Z /A" fails.
        if (opts_.noScreenRestore) return true;
        ctx_.printString(kStringUnknownOption);
        return false;
    }
  }

  bool Finish() {
    if (opts_.tableDir.empty()) {
      if (opts_.restorationMode) {
        opts_.tableDir = "C:\\VD\\";
      } else {
        const std::string& program = ctx_.machine.ProgramPath();
        // Example: "A:\RAVEX\RAVEXCM.EXE" gives "A:\RAVEX\"; a path with no backslash gives an
        // empty directory.
        if (program.size() > kMaxProgramPath) {
          ctx_.printString(kStringPathTooLong);
          return false;
        }
        const auto slash = program.rfind('\\');
        opts_.tableDir = slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
      }
    }
    // An empty directory becomes "\".
    if (opts_.tableDir.empty() || opts_.tableDir.back() != '\\') opts_.tableDir.push_back('\\');
    // No drive chosen is a failure, with no message printed here.
    return opts_.drives.count != 0;
  }

  CommandLineContext& ctx_;
  std::vector<std::string>& args_;
  RunOptions& opts_;
  std::size_t next_ = 0;
};

}  // namespace

int16_t ListAllDrives(platform::Machine& machine, char* buffer, int capacity) {
  auto& dos = machine.dos();
  auto& mem = machine.memory();
  int count = 0;
  const platform::DosVersion v = dos.Version();
  // DOS before 3 gives an empty list.
  if (v.major < 3 || capacity < 1) {
    if (capacity >= 1) buffer[0] = 0;
    return 0;
  }
  const uint32_t lol = dos.ListOfLists().Linear();
  const bool dos30 = v.major == 3 && v.minor == 0;
  // Where the last-drive byte lies depends on whether this is DOS 3.0, which takes the larger of
  // two bytes.
  int lastDrive =
      dos30 ? std::max(mem.Byte(lol + 0x10), mem.Byte(lol + 0x1B)) : mem.Byte(lol + 0x21);
  if (lastDrive < 5) lastDrive = 5;
  // Capacity is at least 1 here, so writing the terminator is in range.
  if (lastDrive > 26) {
    buffer[0] = 0;
    return 0;
  }
  const uint32_t cds = mem.Far(lol + (dos30 ? 0x17 : 0x16)).Linear();
  const uint32_t entrySize = v.major >= 4 ? 88 : 81;
  // A: and B: are never listed, and one slot is kept for the zero; a last drive of 5 checks C:, D:
  // and E:.
  for (int j = 2; j < lastDrive && count < capacity - 1; ++j) {
    const uint16_t flags = mem.Word(cds + static_cast<uint32_t>(j) * entrySize + 0x43);
    // A drive counts when any of the top four bits of its entry's flag word is set.
    if (flags & 0xF000) buffer[count++] = static_cast<char>('A' + j);
  }
  buffer[count] = 0;
  return static_cast<int16_t>(count);
}

// The parser upper-cases args in place, but only this copy of the caller's vector.
int16_t ParseCommandLine(CommandLineContext& ctx, std::vector<std::string> args, RunOptions& opts) {
  Parser parser(ctx, args, opts);
  return parser.Run();
}

}  // namespace ravex::driver
