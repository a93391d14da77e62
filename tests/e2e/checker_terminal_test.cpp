// The checker in a real terminal smaller than the cure module's screen: it
// only prints, so it runs there and its summary stays on the terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace ravex::testing {
namespace {

namespace fs = std::filesystem;

TEST(CheckerTerminal, RunsInASmallTerminal) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const std::string socket = "ravex-chk-" + std::to_string(::getpid());
  const fs::path dir = fs::temp_directory_path() / socket;
  fs::create_directories(dir / "c");
  std::ofstream(dir / "c" / "A.COM") << "abc";
  std::ofstream(dir / "run.sh") << "cd " << dir.string() << "\nexport TERM=xterm\n"
                                << "RAVEX_DRIVES=C=" << (dir / "c").string() << " " RAVEXCHK_PATH
                                << " C:\necho rc=$?\nsleep 30\n";
  const std::string tmux = "tmux -L " + socket + " ";
  ASSERT_EQ(
      0, std::system(
             (tmux + "new-session -d -x 60 -y 20 'sh " + (dir / "run.sh").string() + "'").c_str()));
  std::string pane;
  for (int i = 0; i < 300 && pane.find("rc=") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pane.clear();
    FILE* p = ::popen((tmux + "capture-pane -p").c_str(), "r");
    char buf[512];
    for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) pane.append(buf, n);
    if (p) ::pclose(p);
  }
  std::system((tmux + "kill-server >/dev/null 2>&1").c_str());
  fs::remove_all(dir);
  EXPECT_NE(std::string::npos, pane.find("C: 1 files listed afresh in C:\\RAVEXT-C.░░░")) << pane;
  EXPECT_NE(std::string::npos, pane.find("rc=0")) << pane;
}

// A check long enough to need it shows a progress line on the terminal,
// redrawn in place and wiped at the end; with standard error in a file
// nothing of it is written.
TEST(CheckerTerminal, ProgressLineOnlyOnATerminal) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const std::string socket = "ravex-prg-" + std::to_string(::getpid());
  const fs::path dir = fs::temp_directory_path() / socket;
  fs::create_directories(dir / "c");
  fs::create_directories(dir / "d");
  // Sparse files: a long read without taking room on the disk.
  for (const char* name : {"A.DAT", "B.DAT", "C.DAT", "D.DAT"}) {
    std::ofstream(dir / "c" / name).close();
    fs::resize_file(dir / "c" / name, 250u << 20);
    std::ofstream(dir / "d" / name).close();
    fs::resize_file(dir / "d" / name, 250u << 20);
  }
  const fs::path raw = dir / "raw", redirected = dir / "redirected";
  std::ofstream(dir / "run.sh") << "sleep 1\ncd " << dir.string() << "\nexport TERM=xterm\n"
                                << "RAVEX_DRIVES=C=" << (dir / "c").string() << " " RAVEXCHK_PATH
                                << " C:\nRAVEX_DRIVES=C=" << (dir / "d").string()
                                << " " RAVEXCHK_PATH " C: 2>" << redirected.string()
                                << "\necho rc=$?\nsleep 30\n";
  const std::string tmux = "tmux -L " + socket + " ";
  ASSERT_EQ(
      0,
      std::system(
          (tmux + "new-session -d -x 100 -y 20 'sh " + (dir / "run.sh").string() + "'").c_str()));
  // Everything written to the terminal, escape sequences and all.
  ASSERT_EQ(0, std::system((tmux + "pipe-pane -o 'cat >>" + raw.string() + "'").c_str()));
  std::string pane;
  for (int i = 0; i < 600 && pane.find("rc=") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pane.clear();
    FILE* p = ::popen((tmux + "capture-pane -p").c_str(), "r");
    char buf[512];
    for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) pane.append(buf, n);
    if (p) ::pclose(p);
  }
  std::system((tmux + "kill-server >/dev/null 2>&1").c_str());
  std::ifstream in(raw, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ifstream errIn(redirected, std::ios::binary);
  const std::string errText((std::istreambuf_iterator<char>(errIn)),
                            std::istreambuf_iterator<char>());
  fs::remove_all(dir);
  EXPECT_NE(std::string::npos, written.find("/4 files, ")) << written;
  EXPECT_NE(std::string::npos, written.find(" MB/s, ")) << written;
  EXPECT_NE(std::string::npos, written.find("\r\x1b[K")) << "wiped at the end";
  // The summary stands alone on the screen: the line left nothing behind.
  EXPECT_EQ(std::string::npos, pane.find("files, ")) << pane;
  EXPECT_NE(std::string::npos, pane.find("rc=0")) << pane;
  EXPECT_EQ("", errText);
}

}  // namespace
}  // namespace ravex::testing
