/*
 * Turns the host's UTF-8 arguments into Options in one pass: flags set booleans, --table-dir takes
 * its value either as the next argument or after "=", and drive letters collect upper-cased in
 * order, skipping repeats. The first bad argument stops the parse with false and a one-line
 * reason. A run that is neither --help nor --version must name at least one drive.
 */
#include "checker/options.h"

#include "platform/cp866.h"

namespace ravex::checker {

namespace {

// Only ASCII a-z change; CP866 Cyrillic letters and all other bytes pass through unchanged.
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Exactly a letter and a colon: "c:" passes, while "C:\" and "CC:" fall through to the
// unknown-argument error.
bool IsDrive(const std::string& arg) {
  return arg.size() == 2 && arg[1] == ':' && Upper(arg[0]) >= 'A' && Upper(arg[0]) <= 'Z';
}

// A table directory must name its drive: the checker runs from anywhere and
// has no current directory that would match the cure module's.
bool TableDir(const std::string& utf8, std::string& out, std::string& error) {
  const auto cp866 = platform::Utf8ToCp866(utf8);
  if (!cp866) {
    error = "--table-dir: \"" + utf8 + "\" cannot be written in code page 866";
    return false;
  }
  std::string dir = *cp866;
  for (char& c : dir) c = Upper(c);
  // Example: "c:\vd" becomes "C:\VD", whose prefix "C:\" passes; "C:" or "vd" fail as too short or
  // without a drive.
  if (dir.size() < 3 || !IsDrive(dir.substr(0, 2)) || dir[2] != '\\') {
    error = "--table-dir: \"" + utf8 + "\" is not a full DOS path such as C:\\VD";
    return false;
  }
  // The trailing backslash lets a file name be appended directly; "C:\VD\" is left as it is.
  if (dir.back() != '\\') dir.push_back('\\');
  out = dir;
  return true;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error) {
  // Clears anything the caller left in out; on failure the fields parsed so far stay set.
  out = Options{};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--version") {
      out.version = true;
    } else if (a == "--cure") {
      out.cure = true;
    } else if (a == "--full") {
      out.full = true;
    } else if (a == "--table-dir" || a.rfind("--table-dir=", 0) == 0) {
      std::string value;
      if (a == "--table-dir") {
        if (i + 1 == args.size()) {
          error = "--table-dir needs a directory";
          return false;
        }
        value = args[++i];
      } else {
        // 12 is the length of "--table-dir=", so "--table-dir=C:\VD" yields "C:\VD"; an empty
        // value then fails in TableDir as too short.
        value = a.substr(12);
      }
      // A later --table-dir overwrites an earlier one.
      if (!TableDir(value, out.tableDir, error)) return false;
    } else if (IsDrive(a)) {
      const char d = Upper(a[0]);
      // "c: C: d:" leaves drives as "CD".
      if (out.drives.find(d) == std::string::npos) out.drives.push_back(d);
    } else {
      error = "unknown argument \"" + a + "\"";
      return false;
    }
  }
  if (!out.help && !out.version && out.drives.empty()) {
    error = "no drive given";
    return false;
  }
  return true;
}

const char* UsageText() {
  return "Usage: ravexchk [--cure] [--full] [--table-dir DIR] D: ...\n"
         "\n"
         "Checks the given drives for files added, changed and deleted since its last\n"
         "run and writes for each drive the TransferFile that ravexcm reads to keep\n"
         "the drive's CureTable up to date.  The first run lists every file of a drive.\n"
         "\n"
         "  --cure            do not accept changed executables; ask ravexcm (/R) to\n"
         "                    restore them instead (a restoration request and its\n"
         "                    side file of display names)\n"
         "  --full            read and digest every file, even one whose size, times\n"
         "                    and identity are as the snapshot recorded them\n"
         "  --table-dir DIR   personal tables: write the files into DIR (a DOS path\n"
         "                    such as C:\\VD) instead of each drive's root\n"
         "  --help            show this text\n"
         "  --version         show the version\n"
         "\n"
         "The checker keeps a snapshot of each drive "
         "(RAVEXS-d.\xe2\x96\x91\xe2\x96\x91\xe2\x96\x91) beside the TransferFile.\n"
         "Drives are mounted as for ravexcm: RAVEX_DRIVES='C=/srv/dos/c;D=/srv/dos/d'\n"
         "(see README.md).  Exit status: 0 done, 1 a drive failed, 2 bad arguments.\n";
}

const char* VersionText() {
  return "ravexchk " RAVEX_VERSION "\n";
}

}  // namespace ravex::checker
