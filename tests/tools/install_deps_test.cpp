// scripts/install-deps.sh with stand-ins for the system's commands on its
// PATH (id, dpkg-query, sudo, apt-get), so nothing is installed: what it
// prints while apt works, the command it runs, and the line it stops with
// when it may not install.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteScript(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!" << fs::canonical("/bin/bash").string() << "\n" << body;
  ::chmod(path.c_str(), 0755);
}

// The packages of the list, as the administrator's command names them.
std::string WantedPackages() {
  std::istringstream lines(ReadFile(ZT_SOURCE_DIR "/scripts/debian-packages.txt"));
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    // Blank lines and lines starting with # are skipped, leading blanks are cut, and the rest is
    // joined with single spaces: "# tools", "  foo", "bar" give "foo bar".
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    out += (out.empty() ? "" : " ") + line.substr(first);
  }
  return out;
}

// status stays -1 when the shell could not be started or did not exit normally.
struct Result {
  int status = -1;
  std::string out, err;
};

class InstallDeps : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_scratch.Made());
    fs::create_directory(m_scratch / "bin");
    fs::create_directory(m_scratch / "tmp");
    for (const char* tool : {"bash", "env", "grep", "mktemp", "tail", "rm", "cat", "dirname", "tr", "true"}) {
      const fs::path real = fs::canonical(fs::path("/usr/bin") / tool);
      fs::create_symlink(real, m_scratch / ("bin/" + std::string(tool)));
    }
    const std::string calls = m_scratch / "calls";
    WriteScript(m_scratch / "bin/id", "case \"$1\" in -u) echo \"$FAKE_UID\" ;; -nG) echo \"$FAKE_GROUPS\" ;; esac\n");
    // Reports a package as installed only with FAKE_INSTALLED=all; otherwise it prints nothing and
    // fails, so every package counts as missing.
    WriteScript(m_scratch / "bin/dpkg-query",
                "[ \"${FAKE_INSTALLED:-}\" = all ] && printf 'install ok installed' && exit 0\nexit 1\n");
    // Logs its arguments, drops -n and executes the rest, so an apt-get run through sudo leaves
    // two lines in the log: sudo's and then its own.
    WriteSudo("echo \"sudo $*\" >>" + calls + "\n[ \"$1\" = -n ] && shift\nexec \"$@\"\n");
    // update prints one line and ends. Any other call mixes log lines on stdout with status lines
    // on stderr, the descriptor named by APT::Status-Fd=2. The percentages come with and without
    // decimals, and after package names with and without a colon (libfoo:amd64, libbar).
    // FAKE_APT=fail exits with 100 after the download lines, before any installing.
    WriteScript(m_scratch / "bin/apt-get",
                "echo \"apt-get $* (DEBIAN_FRONTEND=$DEBIAN_FRONTEND)\" >>" + calls +
                    "\n"
                    "if [ \"$1\" = update ]; then echo 'Hit:1 http://deb.debian.org/debian bookworm InRelease'; exit "
                    "0; fi\n"
                    "echo 'dlstatus:1:10.0000:Retrieving file 1 of 3' >&2\n"
                    "echo 'Get:1 http://deb.debian.org/debian bookworm/main amd64 libfoo amd64 1.0 [10 kB]'\n"
                    "echo 'dlstatus:3:90.5:Retrieving file 3 of 3' >&2\n"
                    "if [ \"${FAKE_APT:-}\" = fail ]; then echo 'E: Sub-process /usr/bin/dpkg returned an error code "
                    "(1)' >&2; exit 100; fi\n"
                    "echo 'pmstatus:libfoo:amd64:50.0000:Unpacking libfoo (amd64)' >&2\n"
                    "echo 'Unpacking libfoo:amd64 (1.0) ...'\n"
                    "echo 'pmstatus:libbar:75:Setting up libbar' >&2\n"
                    "echo '0 upgraded, 3 newly installed, 0 to remove and 0 not upgraded.'\n");
  }

  void WriteSudo(const std::string& body) { WriteScript(m_scratch / "bin/sudo", body); }

  // settings is pasted into the shell command as it stands, so a value with a space must bring its
  // own quotes, as in FAKE_GROUPS='users audio'. env -i empties the environment first: a
  // DEBIAN_FRONTEND or TMPDIR of the machine cannot change a result.
  Result Install(const std::string& settings) {
    Result r;
    const std::string command = "env -i PATH='" + (m_scratch / "bin") + "' TMPDIR='" + (m_scratch / "tmp") + "' " +
                                settings + " '" + (m_scratch / "bin/bash") + "' " + ZT_SOURCE_DIR +
                                "/scripts/install-deps.sh 2>'" + (m_scratch / "stderr") + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) r.out.append(buffer, n);
    // pclose waits for the shell, so the stderr file is complete when it is read below.
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadFile(m_scratch / "stderr");
    return r;
  }

  std::string Calls() { return ReadFile(m_scratch / "calls"); }
  bool TmpIsEmpty() { return fs::is_empty(m_scratch / "tmp"); }

  ScratchDir m_scratch{"zt_install_deps_"};
};

// Ends with a space because the tests append WantedPackages() directly.
const std::string kAdministrator =
    "ask an administrator to install them as root with: apt-get update && apt-get install -y "
    "--no-install-recommends ";

TEST_F(InstallDeps, AsRootItPrintsAptsProgressAndRemovesTheLogAfterwards) {
  // An interval of 0 lets every status line through. Decimals are cut, not rounded up: 90.5 is
  // shown as 90%.
  const Result r = Install("FAKE_UID=0 ZT_PROGRESS_SECONDS=0");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("  reading the package lists (apt-get update)\n"
                       "  downloading, 10%: Retrieving file 1 of 3\n"
                       "  downloading, 90%: Retrieving file 3 of 3\n"
                       "  installing, 50%: Unpacking libfoo (amd64)\n"
                       "  installing, 75%: Setting up libbar\n"
                       "  done: 3 newly installed\n"),
            std::string::npos)
      << r.out;
  // The whole log is compared, so this also shows that root runs apt-get without sudo and calls it
  // just twice.
  EXPECT_EQ(Calls(),
            "apt-get update -q (DEBIAN_FRONTEND=noninteractive)\n"
            "apt-get install -y -q -o APT::Status-Fd=2 --no-install-recommends " +
                WantedPackages() + " (DEBIAN_FRONTEND=noninteractive)\n");
  EXPECT_TRUE(TmpIsEmpty());
}

// Within the interval only the first line of each phase is shown.
TEST_F(InstallDeps, ProgressComesAtMostOnceInItsIntervalAndAtEachPhase) {
  // With an hour between lines, the 90% and 75% lines are dropped; the 50% line still comes
  // because it opens the installing phase.
  const Result r = Install("FAKE_UID=0 ZT_PROGRESS_SECONDS=3600");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  downloading, 10%: Retrieving file 1 of 3\n"
                       "  installing, 50%: Unpacking libfoo (amd64)\n"
                       "  done: 3 newly installed\n"),
            std::string::npos)
      << r.out;
}

TEST_F(InstallDeps, AFailureShowsTheLogWithoutTheProgressLinesAndKeepsIt) {
  const Result r = Install("FAKE_UID=0 FAKE_APT=fail");
  EXPECT_EQ(r.status, 1);
  // Only the start of the log's name is matched, since what follows the dot is not fixed. The
  // script's status is 1 although apt-get's was 100.
  EXPECT_NE(r.err.find("installing the Debian packages failed; the log " + (m_scratch / "tmp/zentrim-install-deps.")),
            std::string::npos)
      << r.err;
  // The Hit line comes from update and the Get line from install, so the log must hold the output
  // of both calls.
  EXPECT_NE(r.err.find("Hit:1 http://deb.debian.org"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Get:1 http://deb.debian.org"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("E: Sub-process /usr/bin/dpkg returned an error code (1)"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("dlstatus:"), std::string::npos) << r.err;
  EXPECT_FALSE(TmpIsEmpty());
}

TEST_F(InstallDeps, AUserWithoutSudoIsToldToAskAnAdministrator) {
  fs::remove(m_scratch / "bin/sudo");
  const Result r = Install("FAKE_UID=1000 FAKE_GROUPS=users");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "missing Debian packages, and there is no sudo here: " + kAdministrator + WantedPackages() + "\n");
  EXPECT_EQ(Calls(), "");
}

TEST_F(InstallDeps, AUserSudoRefusesIsToldToAskAnAdministratorFirst) {
  // Fails whatever it is asked to run, and logs nothing.
  WriteSudo("echo 'sudo: a password is required' >&2\nexit 1\n");
  const Result r = Install("FAKE_UID=1000 FAKE_GROUPS='users audio'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "missing Debian packages, and sudo refuses this user (or would ask for a password): " + kAdministrator +
                WantedPackages() + "; if you may use sudo, run 'sudo -v' first, then this command again\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(InstallDeps, AMemberOfTheSudoGroupIsToldToRunSudoVFirst) {
  WriteSudo("echo 'sudo: a password is required' >&2\nexit 1\n");
  // The same refusing sudo as in the test above; only the sudo group in FAKE_GROUPS changes the
  // advice, which now puts 'sudo -v' before the administrator.
  const Result r = Install("FAKE_UID=1000 FAKE_GROUPS='users sudo'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "missing Debian packages, and sudo would ask for a password: run 'sudo -v' first (it asks for yours), "
            "then this command again; or " +
                kAdministrator + WantedPackages() + "\n");
}

TEST_F(InstallDeps, SudoWithoutAPasswordRunsAptWithTheFrontendInsideTheCommand) {
  const Result r = Install("FAKE_UID=1000 FAKE_GROUPS=users ZT_PROGRESS_SECONDS=0");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string calls = Calls();
  // rfind from position 0 tests for a prefix: the probe 'sudo -n true' must come first, directly
  // followed by the update. The variable is set by env inside the command because sudo commonly
  // resets the caller's environment.
  EXPECT_EQ(calls.rfind("sudo -n true\nsudo -n env DEBIAN_FRONTEND=noninteractive apt-get update -q\n", 0), 0u)
      << calls;
  EXPECT_NE(calls.find("sudo -n env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o APT::Status-Fd=2 "
                       "--no-install-recommends " +
                       WantedPackages() + "\n"),
            std::string::npos)
      << calls;
  EXPECT_NE(r.out.find("  installing, 75%: Setting up libbar\n"), std::string::npos) << r.out;
}

TEST_F(InstallDeps, NothingMissingDoesNothing) {
  const Result r = Install("FAKE_UID=1000 FAKE_INSTALLED=all");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  // Not even the sudo probe may run when all packages are there, though this user is not root.
  EXPECT_EQ(Calls(), "");
}

}  // namespace
