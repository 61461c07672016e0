/*
 * Tests ensureRuntimeDir, which makes sure XDG_RUNTIME_DIR names a folder. A value that is already
 * set is returned untouched. Otherwise a folder whose name starts with "runtime-" is made or
 * reused under TMPDIR, or under /tmp when TMPDIR does not exist; it is given mode 0700 and
 * exported in the variable. Environment starts each test with the variable unset and TMPDIR
 * pointing at a fresh temporary folder, and restores both when the test ends.
 */
#include "platform/runtime_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "test_util.h"

namespace rv {
namespace {

// Sets TMPDIR to a test folder and clears XDG_RUNTIME_DIR; puts both back afterwards.
struct Environment {
  test::TempDir tmp;
  // An empty optional records that the variable was unset, so the destructor unsets it rather than
  // setting an empty string.
  std::optional<std::string> runtime, tmpdir;
  Environment() {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) runtime = v;
    if (const char* v = std::getenv("TMPDIR")) tmpdir = v;
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", tmp.path().c_str(), 1);
  }
  ~Environment() {
    auto restore = [](const char* name, const std::optional<std::string>& v) {
      if (v) {
        setenv(name, v->c_str(), 1);
      } else {
        unsetenv(name);
      }
    };
    restore("XDG_RUNTIME_DIR", runtime);
    restore("TMPDIR", tmpdir);
  }
};

int modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  // Only the permission bits are compared, so 0700 means access for the owner alone, whatever the
  // file type bits are.
  return st.st_mode & 0777;
}

std::string runtimeVariable() {
  const char* v = std::getenv("XDG_RUNTIME_DIR");
  // An unset variable reads as an empty string, which never equals a made folder.
  return v ? v : "";
}

TEST(RuntimeDir, AMissingVariableGetsAPrivateFolderOfTheUser) {
  Environment env;
  const std::string made = ensureRuntimeDir();
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(runtimeVariable(), made);
  EXPECT_EQ(std::filesystem::path(made).parent_path(), env.tmp.path());
  // rfind from position 0 matches only when the name starts with "runtime-".
  EXPECT_EQ(std::filesystem::path(made).filename().string().rfind("runtime-", 0), 0u);
  EXPECT_EQ(modeOf(made), 0700);
  // The next start finds it again.
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(ensureRuntimeDir(), made);
}

TEST(RuntimeDir, AnOpenFolderIsClosedAndAFileIsNotUsed) {
  {
    Environment env;
    unsetenv("XDG_RUNTIME_DIR");
    const std::string first = ensureRuntimeDir();
    // The reused folder, opened to 0755, must come back at 0700 on the next call.
    ASSERT_EQ(chmod(first.c_str(), 0755), 0);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(ensureRuntimeDir(), first);
    EXPECT_EQ(modeOf(first), 0700);
  }
  {
    Environment env;
    // Something that is not a folder stands where Qt's folder would be.
    const std::string first = ensureRuntimeDir();
    // A plain file under the folder's name must make the next call choose a different name instead
    // of using it.
    std::filesystem::remove(first);
    test::writeBytes(first, "x");
    unsetenv("XDG_RUNTIME_DIR");
    const std::string other = ensureRuntimeDir();
    ASSERT_FALSE(other.empty());
    EXPECT_NE(other, first);
    EXPECT_TRUE(std::filesystem::is_directory(other));
    EXPECT_EQ(modeOf(other), 0700);
    EXPECT_EQ(runtimeVariable(), other);
  }
}

TEST(RuntimeDir, ATemporaryFolderThatIsNotThereIsPassedOverForTmp) {
  Environment env;
  // Both a missing folder and a path beneath one are tried, and the call must fall back to /tmp
  // without creating either.
  for (const std::string& missing : {env.tmp.file("missing"), env.tmp.file("missing/deeper")}) {
    setenv("TMPDIR", missing.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    const std::string made = ensureRuntimeDir();
    ASSERT_FALSE(made.empty()) << missing;
    EXPECT_EQ(std::filesystem::path(made).parent_path(), "/tmp") << missing;
    EXPECT_EQ(runtimeVariable(), made);
    EXPECT_TRUE(std::filesystem::is_directory(made));
    EXPECT_FALSE(std::filesystem::exists(missing)) << "made the missing folder";
  }
}

TEST(RuntimeDir, ASetVariableIsLeftAlone) {
  Environment env;
  // The value is returned as it stands, whether or not such a folder exists.
  setenv("XDG_RUNTIME_DIR", "/somewhere/else", 1);
  EXPECT_EQ(ensureRuntimeDir(), "/somewhere/else");
  EXPECT_EQ(runtimeVariable(), "/somewhere/else");
}

}  // namespace
}  // namespace rv
