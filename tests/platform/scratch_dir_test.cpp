// The tests' scratch folders: made under $TMPDIR, gone with everything in
// them when the object goes, also when the test stops on a failed assertion,
// and never reaching past a link out of the folder.
#include "support/scratch_dir.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_registry.h"

namespace {

namespace fs = std::filesystem;

// Sets TMPDIR (or clears it) for the life of the object.
class TmpdirAs {
 public:
  explicit TmpdirAs(const std::optional<std::string>& value) {
    if (const char* before = std::getenv("TMPDIR")) m_before = before;
    if (value)
      ::setenv("TMPDIR", value->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  ~TmpdirAs() {
    if (m_before)
      ::setenv("TMPDIR", m_before->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  TmpdirAs(const TmpdirAs&) = delete;
  TmpdirAs& operator=(const TmpdirAs&) = delete;

 private:
  std::optional<std::string> m_before;
};

TEST(ScratchFolder, TheRootIsTmpdirOrTmp) {
  struct Case {
    std::optional<std::string> tmpdir;
    const char* root;
  } cases[] = {{std::nullopt, "/tmp"}, {"", "/tmp"}, {"/var/tmp", "/var/tmp"}, {"/x y/z'", "/x y/z'"}};
  for (const Case& c : cases) {
    TmpdirAs as(c.tmpdir);
    EXPECT_EQ(TempRoot(), c.root) << (c.tmpdir ? *c.tmpdir : "(unset)");
  }
}

TEST(ScratchFolder, MadeUnderTmpdirWithItsPrefix) {
  const ScratchDir outer;
  ASSERT_TRUE(outer.Made());
  for (const std::string& tmpdir : {outer.Path(), outer.Path() + "/", fs::relative(outer.Path()).string()}) {
    SCOPED_TRACE(tmpdir);
    TmpdirAs as(tmpdir);
    const ScratchDir inner("zt sharing 'x' ");
    ASSERT_TRUE(inner.Made());
    EXPECT_TRUE(fs::path(inner.Path()).is_absolute());
    EXPECT_TRUE(fs::is_directory(inner.Path()));
    EXPECT_EQ(fs::canonical(fs::path(inner.Path()).parent_path()), fs::canonical(outer.Path()));
    EXPECT_EQ(fs::path(inner.Path()).filename().string().rfind("zt sharing 'x' ", 0), 0u);
    EXPECT_EQ(fs::status(inner.Path()).permissions() & fs::perms::all, fs::perms::owner_all);
  }
  EXPECT_TRUE(fs::is_empty(outer.Path()));
}

// Folders without rights, a pipe and a link to a folder outside: all of it
// goes, and what the link points at stays.
TEST(ScratchFolder, GoesWithEverythingInIt) {
  const ScratchDir outside;
  ASSERT_TRUE(outside.Made());
  std::ofstream(outside / "kept") << "kept";
  std::string path;
  {
    const ScratchDir dir;
    ASSERT_TRUE(dir.Made());
    path = dir.Path();
    fs::create_directories(dir / "a/b/c");
    std::ofstream(dir / "a/b/c/file") << "x";
    std::ofstream(dir / "a/file") << "y";
    ASSERT_EQ(::mkfifo((dir / "a/pipe").c_str(), 0600), 0);
    fs::create_directory_symlink(outside.Path(), dir / "a/link");
    fs::permissions(dir / "a/b/c", fs::perms::none);
    fs::permissions(dir / "a/b", fs::perms::none);
    fs::permissions(dir / "a", fs::perms::owner_read);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  EXPECT_TRUE(fs::is_regular_file(outside / "kept"));
}

// The test body ends at the failed assertion; the folder still goes.
std::string g_madeBeforeTheFailure;

TEST(ScratchFolder, GoesWhenAnAssertionStopsTheTest) {
  EXPECT_FATAL_FAILURE(
      {
        const ScratchDir dir;
        g_madeBeforeTheFailure = dir.Path();
        std::ofstream(dir / "file") << "x";
        ASSERT_TRUE(false) << "stopped on purpose";
      },
      "stopped on purpose");
  ASSERT_FALSE(g_madeBeforeTheFailure.empty());
  EXPECT_FALSE(fs::exists(g_madeBeforeTheFailure));
}

TEST(ScratchFolder, RemovedEarlyOrByTheTestItself) {
  ScratchDir early;
  const std::string path = early.Path();
  early.Remove();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(early.Made());
  early.Remove();
  ScratchDir gone;
  fs::remove_all(gone.Path());
  EXPECT_FALSE(fs::exists(gone.Path()));
}

// A TMPDIR that does not exist fails the test that wanted a folder, and a
// registry store without a folder never falls back to the user's own.
TEST(ScratchFolder, NoFolderUnderAMissingTmpdir) {
  const ScratchDir outer;
  ASSERT_TRUE(outer.Made());
  TmpdirAs as(outer / "missing");
  EXPECT_NONFATAL_FAILURE(
      {
        const ScratchDir dir;
        EXPECT_FALSE(dir.Made());
        EXPECT_EQ(dir.Path(), "");
      },
      "cannot make a scratch folder");
  EXPECT_NONFATAL_FAILURE(
      {
        const TempRegistry registry;
        EXPECT_EQ(RegistryStoreDirectory(), "/dev/null/zt_registry");
      },
      "cannot make a scratch folder");
  EXPECT_TRUE(fs::is_empty(outer.Path()));
}

}  // namespace
