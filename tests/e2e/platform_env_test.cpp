// The built ravexcm against the settings the platform reads: a bad setting
// stops it before anything is written, a good one lets it run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A missing or unreadable file yields an empty string, so a run that never wrote its output reads
// as "".
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// status stays -1 when posix_spawn fails, holds the exit code after a normal exit, and holds 1000
// plus the signal number after a signal, so anything at or above 256 means the process was killed.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class PlatformE2e : public ::testing::Test {
 protected:
  // The directory is named after the process and the test, so tests and parallel test processes
  // never share one; it is removed first so that leftovers from an earlier run cannot matter.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ravex-e2e-platform-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "c");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the binary headless (standard output is a file) with only the
  // given RAVEX_* variables, in drive C's directory.
  Outcome Start(const std::map<std::string, std::string>& vars) {
    // The environment is built from nothing, so RAVEX_* settings of the host shell never reach the
    // program; only PATH, HOME and the given variables do.
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + dir_.string()};
    for (const auto& [k, v] : vars) env.push_back(k + "=" + v);
    // envp points into the strings of env, which stay alive and unchanged until posix_spawn has
    // returned.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = RAVEXCM_PATH;
    char* argv[] = {program.data(), nullptr};

    const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null and standard output a regular file, which is what makes the run
    // headless.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // posix_spawn_file_actions_addchdir_np is a glibc extension; the child starts in drive C's
    // directory.
    posix_spawn_file_actions_addchdir_np(&actions, (dir_ / "c").c_str());
    pid_t pid = 0;
    Outcome run;
    if (posix_spawn(&pid, RAVEXCM_PATH, &actions, nullptr, argv, envp.data()) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      // Example: a program killed by SIGKILL records 1009, while exit(98) records 98.
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
  }

  fs::path dir_;
};

// Each case gives a variable, a bad value, and the text the message must quote. "C=/tmp;C=/srv"
// must name the second C, and the key file must name "Fooo", the word in it that is no key. A
// missing key file is named by its file name.
TEST_F(PlatformE2e, BadSettingEndsWith98AndOneLineNamingIt) {
  const fs::path keys = dir_ / "keys.txt";
  WriteFile(keys, "Enter\nEsc Fooo F10\n");
  const struct {
    const char* name;
    std::string value;
    std::string named;
  } cases[] = {
      {"RAVEX_DRIVES", "C", "\"C\""},
      {"RAVEX_DRIVES", "1=/tmp", "\"1=/tmp\""},
      {"RAVEX_DRIVES", "C=/tmp;C=/srv", "\"C=/srv\""},
      {"RAVEX_DRIVES", "C=/tmp,rx", "\"rx\""},
      {"RAVEX_DOS_VERSION", "7.1", "\"7.1\""},
      {"RAVEX_BOOT_DRIVE", "AB", "\"AB\""},
      {"RAVEX_DISPLAY", "cga", "\"cga\""},
      // A control in a value is shown, never sent to the terminal.
      {"RAVEX_DISPLAY", "\x1b]0;owned\x07\x9b", "\"\\x1b]0;owned\\x07\\x9b\""},
      {"RAVEX_HEAP_LIMIT", "64K", "\"64K\""},
      {"RAVEX_PROGRAM_PATH", "RAVEXCM.EXE", "\"RAVEXCM.EXE\""},
      {"RAVEX_KEYS", keys.string(), "\"Fooo\""},
      {"RAVEX_KEYS", (dir_ / "missing.txt").string(), "missing.txt"},
  };
  const fs::path screen = dir_ / "screen.txt";
  for (const auto& c : cases) {
    // RAVEX_SCREEN is set in every case so that the last check can prove the bad setting stopped
    // the program before the screen file was created.
    const Outcome run = Start({{c.name, c.value}, {"RAVEX_SCREEN", screen.string()}});
    EXPECT_EQ(run.status, 98) << c.name << "=" << c.value;
    EXPECT_EQ(run.out, "") << c.name;
    ASSERT_FALSE(run.err.empty()) << c.name;
    // The first newline must be the last character: one line, ended by a newline. Output with no
    // newline gives npos and fails.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;  // exactly one line
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    // rfind with a start of 0 can match only at the beginning, so this checks for a prefix.
    EXPECT_EQ(run.err.rfind("ravexcm: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.name), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(screen)) << c.name;  // nothing written
  }
}

// What the program then does is its own affair; the platform only promises
// that it got to run, and that its end was recorded in the screen file.
void ExpectRanWithScreenDump(const Outcome& run, const fs::path& screen) {
  // Status below 256 rules out a signal under Start's numbering. The screen file must hold whole
  // blocks of 26 lines, the last ending in a row of 80 '='.
  EXPECT_LT(run.status, 256) << "ended by a signal";
  EXPECT_EQ(run.err.find("ravexcm: "), std::string::npos) << run.err;
  std::istringstream lines(ReadFile(screen));
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_GE(rows.size(), 26u);
  EXPECT_EQ(rows.size() % 26, 0u);
  EXPECT_EQ(rows.back(), std::string(80, '='));
}

TEST_F(PlatformE2e, GoodSettingsLetTheProgramRun) {
  const fs::path keys = dir_ / "keys.txt", screen = dir_ / "screen.txt";
  // The script mixes a comment line, a poll: key, a quoted Cyrillic word and Alt-X; all of them
  // must be accepted as keys.
  WriteFile(keys, "# a comment\nEsc poll:Esc \"да\" Alt-X F10 Esc Esc Esc\n");
  // Drive A points at a directory that is never created and carries the ro flag, and the boot
  // drive and program path are both on A.
  const Outcome run =
      Start({{"RAVEX_DRIVES", "A=" + (dir_ / "floppy").string() + ",ro;C=" + (dir_ / "c").string()},
             {"RAVEX_DOS_VERSION", "6.22"},
             {"RAVEX_BOOT_DRIVE", "A"},
             {"RAVEX_DISPLAY", "mono"},
             {"RAVEX_HEAP_LIMIT", "400000"},
             {"RAVEX_PROGRAM_PATH", "A:\\RAVEXCM.EXE"},
             {"RAVEX_KEYS", keys.string()},
             {"RAVEX_SCREEN", screen.string()}});
  ExpectRanWithScreenDump(run, screen);
}

// A script is whatever a readable file holds, whether it can be measured or
// not: an empty device has no keys, a pipe the keys written into it.  What
// cannot be read as a file is refused.
TEST_F(PlatformE2e, KeyScriptIsAnyReadableFile) {
  const fs::path screen = dir_ / "screen.txt";
  // /dev/null is a device with no size to measure; it must count as a script with no keys.
  const Outcome empty = Start({{"RAVEX_KEYS", "/dev/null"}, {"RAVEX_SCREEN", screen.string()}});
  ExpectRanWithScreenDump(empty, screen);

  // The script is written and the writing end closed before the start, so the reader meets end of
  // file after the keys. The reading end is inherited by the child and named as /dev/fd/N.
  int pipeEnds[2];
  ASSERT_EQ(0, ::pipe(pipeEnds));
  const std::string script = "F10 F10 F10 F10 Esc Esc Esc Esc\n";
  ASSERT_EQ(static_cast<ssize_t>(script.size()),
            ::write(pipeEnds[1], script.data(), script.size()));
  ::close(pipeEnds[1]);
  fs::remove(screen);
  const Outcome piped = Start({{"RAVEX_KEYS", "/dev/fd/" + std::to_string(pipeEnds[0])},
                               {"RAVEX_SCREEN", screen.string()}});
  ::close(pipeEnds[0]);
  // An empty standard error shows the piped keys were accepted.
  EXPECT_EQ(piped.err, "") << "the keys came through the pipe";
  ExpectRanWithScreenDump(piped, screen);

  // A named pipe that nobody writes to is an empty script, not a wait.
  const fs::path fifo = dir_ / "keys.fifo";
  // A FIFO with no writer must end as an empty script: the run has to finish and dump its screen.
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  fs::remove(screen);
  const Outcome unwritten =
      Start({{"RAVEX_KEYS", fifo.string()}, {"RAVEX_SCREEN", screen.string()}});
  ExpectRanWithScreenDump(unwritten, screen);

  fs::remove(screen);
  // A directory cannot be read as a file, so it is refused with 98 and no screen file.
  const Outcome directory =
      Start({{"RAVEX_KEYS", dir_.string()}, {"RAVEX_SCREEN", screen.string()}});
  EXPECT_EQ(directory.status, 98);
  EXPECT_NE(directory.err.find("RAVEX_KEYS: cannot read"), std::string::npos) << directory.err;
  EXPECT_FALSE(fs::exists(screen));
}

// A drive whose directory does not exist is accepted; the program still runs and dumps its screen.
TEST_F(PlatformE2e, DriveOnAMissingDirectoryIsNotASettingError) {
  const fs::path screen = dir_ / "screen.txt";
  const Outcome run = Start(
      {{"RAVEX_DRIVES", "C=" + (dir_ / "c").string() + ";D=" + (dir_ / "no-such-dir").string()},
       {"RAVEX_SCREEN", screen.string()}});
  ExpectRanWithScreenDump(run, screen);
}

TEST_F(PlatformE2e, ScreenFileThatCannotBeOpenedIsASettingError) {
  const Outcome run = Start({{"RAVEX_SCREEN", (dir_ / "no-dir" / "screen.txt").string()}});
  EXPECT_EQ(run.status, 98);
  EXPECT_NE(run.err.find("RAVEX_SCREEN"), std::string::npos) << run.err;
}

// A real terminal, under tmux.
class PlatformTerminal : public ::testing::Test {
 protected:
  // Each process gets its own tmux server through -L, so parallel tests and the user's sessions
  // stay apart. A skip leaves socket_ empty, which TearDown uses to do nothing.
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "tmux is not installed";
    socket_ = "ravex-e2e-" + std::to_string(::getpid());
    dir_ = fs::temp_directory_path() / socket_;
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (socket_.empty()) return;
    Tmux("kill-server >/dev/null 2>&1");
    fs::remove_all(dir_);
  }

  int Tmux(const std::string& args) {
    return std::system(("tmux -L " + socket_ + " " + args).c_str());
  }

  // capture-pane -p prints the pane's visible text to standard output, which is collected here.
  std::string Pane() {
    std::string pane;
    FILE* p = ::popen(("tmux -L " + socket_ + " capture-pane -p").c_str(), "r");
    char buf[512];
    for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) pane.append(buf, n);
    if (p) ::pclose(p);
    return pane;
  }

  // Runs a shell script in a terminal of the given size, in a fresh
  // directory, and gives the pane's text once the script has printed "rc=".
  std::string RunInTerminal(int columns, int rows, const std::string& script,
                            const std::function<void()>& whileRunning = nullptr) {
    // The trailing sleep keeps the shell, and so the pane, alive after the script, so its output
    // can still be captured. Polling stops after 300 tries of 100 ms, 30 seconds in all, or once
    // "rc=" appears.
    WriteFile(dir_ / "run.sh",
              "cd " + dir_.string() + "\nexport TERM=xterm\n" + script + "\nsleep 30\n");
    if (Tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
             " 'sh " + (dir_ / "run.sh").string() + "'") != 0)
      return "tmux failed";
    // whileRunning runs right after the session starts, before the pane is polled, so it can wait
    // for the program's screen and act on it.
    if (whileRunning) whileRunning();
    std::string pane;
    for (int i = 0; i < 300 && pane.find("rc=") == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      pane = Pane();
    }
    Tmux("kill-server >/dev/null 2>&1");
    return pane;
  }

  std::string socket_;
  fs::path dir_;
};

// 70x20 is below the least size, so the program refuses it with exit status 98.
TEST_F(PlatformTerminal, TooSmallTerminalIsRefused) {
  const std::string pane = RunInTerminal(70, 20, RAVEXCM_PATH "\necho rc=$?");
  EXPECT_NE(pane.find("ravexcm: the terminal must be at least 80x25 (it is 70x20)"),
            std::string::npos)
      << pane;
  EXPECT_NE(pane.find("rc=98"), std::string::npos) << pane;
}

// At exactly 80x25 the status may be anything but 98, and the size message must not appear.
TEST_F(PlatformTerminal, TerminalOf80x25IsEnough) {
  const std::string pane = RunInTerminal(80, 25, RAVEXCM_PATH "\necho rc=$?");
  const std::size_t rc = pane.find("rc=");
  ASSERT_NE(rc, std::string::npos) << pane;
  EXPECT_NE(pane.substr(rc, 5), "rc=98") << pane;
  EXPECT_EQ(pane.find("terminal must be"), std::string::npos) << pane;
}

// sh -c records its own pid and then execs the program, so the pid in the file is the program's.
// SIGTERM gives the shell status 143 (128 + 15). The stty words are split one per line and grep
// keeps only icanon, echo and their negated forms.
TEST_F(PlatformTerminal, TerminalIsGivenBackWhenTheProgramIsKilled) {
  // In restoration mode the program draws its screen and waits for a key.
  const std::string script =
      "sh -c 'echo $$ > pid; exec " RAVEXCM_PATH
      " /R'\n"
      "echo rc=$?\n"
      "stty -a | tr ' ;' '\\n\\n' | grep -x -e -icanon -e icanon -e -echo -e echo\n";
  const std::string pane = RunInTerminal(80, 25, script, [&] {
    // Let it take the terminal over and wait, then end it as a shutdown would.
    for (int i = 0; i < 200 && Pane().find("Ravex") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const pid_t pid = static_cast<pid_t>(std::atoi(ReadFile(dir_ / "pid").c_str()));
    if (pid > 0) ::kill(pid, SIGTERM);
  });
  EXPECT_NE(pane.find("rc=143"), std::string::npos) << pane;
  // Both icanon and echo must be on again after the kill, and the program's screen must be gone
  // from the pane.
  EXPECT_NE(pane.find("\nicanon\n"), std::string::npos) << pane;
  EXPECT_NE(pane.find("\necho\n"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("Ravex"), std::string::npos) << "the program's screen stayed:\n" << pane;
}

// The session waits until "Личные" is on the pane, captures it, then sends F10, which ends with
// status 3, the same status as the interruptions in the table tests.
TEST_F(PlatformTerminal, QuestionBoxOnTheRealTerminalAndTerminalGivenBack) {
  // Without /C or /P the program asks for the table type; F10 ends the work.
  const std::string script =
      "mkdir -p c\n"
      "RAVEX_DRIVES=C=" +
      dir_.string() +
      "/c " RAVEXCM_PATH
      " C:\n"
      "echo rc=$?\n";
  std::string during;
  const std::string pane = RunInTerminal(80, 25, script, [&] {
    for (int i = 0; i < 200 && Pane().find("Личные") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    during = Pane();
    Tmux("send-keys F10");
  });
  EXPECT_NE(during.find("Общие"), std::string::npos) << during;
  EXPECT_NE(during.find("F1=Help"), std::string::npos) << "no status line:\n" << during;
  EXPECT_NE(during.find("Ravex Cure Module"), std::string::npos) << during;
  EXPECT_NE(pane.find("rc=3"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("F1=Help"), std::string::npos) << "the program's screen stayed:\n" << pane;
}

}  // namespace
