// cmake --install into a temporary prefix: both programs and both manual
// pages land where a Linux user looks for them, and the installed programs
// say their version.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace ravex::testing {
namespace {

namespace fs = std::filesystem;

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  char buf[512];
  for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  if (p) ::pclose(p);
  return out;
}

TEST(Install, PutsProgramsAndManualPagesUnderThePrefix) {
  const fs::path prefix =
      fs::temp_directory_path() / ("ravex-install-" + std::to_string(::getpid()));
  const std::string install =
      "cmake --install '" RAVEX_BUILD_DIR "' --prefix '" + prefix.string() + "' >/dev/null";
  ASSERT_EQ(0, std::system(install.c_str()));
  for (const char* file :
       {"bin/ravexcm", "bin/ravexchk", "share/man/man1/ravexcm.1", "share/man/man1/ravexchk.1"})
    EXPECT_TRUE(fs::exists(prefix / file)) << file;
  EXPECT_EQ("ravexcm " RAVEX_VERSION "\n",
            Output((prefix / "bin/ravexcm").string() + " --version"));
  EXPECT_EQ("ravexchk " RAVEX_VERSION "\n",
            Output((prefix / "bin/ravexchk").string() + " --version"));
  if (std::system("command -v man >/dev/null 2>&1") == 0) {
    // Rendered without a complaint, with the sections a manual page needs.
    for (const char* page : {"ravexcm", "ravexchk"}) {
      SCOPED_TRACE(page);
      const std::string text =
          Output("MANWIDTH=80 man -l '" +
                 (prefix / "share/man/man1" / (std::string(page) + ".1")).string() + "' 2>&1");
      for (const char* section : {"SYNOPSIS", "OPTIONS", "ENVIRONMENT", "FILES", "EXIT STATUS"})
        EXPECT_NE(std::string::npos, text.find(section)) << text;
      EXPECT_EQ(std::string::npos, text.find("warning")) << text;
    }
  }
  fs::remove_all(prefix);
}

}  // namespace
}  // namespace ravex::testing
