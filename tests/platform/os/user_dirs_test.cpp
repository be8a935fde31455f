/*
 * Checks which per-user folders are chosen for state, data and pictures under different
 * environments. Each case sets the process's environment variables through a scoped guard, asks
 * for the folder and compares the path; the guard then restores the old values, so cases do not
 * leak into each other. The pictures cases also write a small configuration file into a temporary
 * folder that XDG_CONFIG_HOME points to.
 */
#include "platform/os/user_dirs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>

namespace wf {
namespace {

/// Sets (or with nullptr unsets) an environment variable for one test, then puts it back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because a later setenv may invalidate getenv's pointer. The flag
    // tells a variable that was set but empty from one that was unset.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Not copied, so the name must outlive the guard; the tests pass literals.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

struct FolderCase {
  const char* home;
  const char* state;  // XDG_STATE_HOME
  const char* data;   // XDG_DATA_HOME
  const char* expectState;
  const char* expectData;
};

// Relative values of the variables are to be ignored; with no home either, nothing is kept.
TEST(UserDirs, StateAndDataFollowTheVariablesOrTheHomeDefaults) {
  // An empty or relative variable counts as unset. In the last row the relative home rules out the
  // state folder, yet the absolute data variable still works without it.
  const FolderCase cases[] = {
      {"/home/p", nullptr, nullptr, "/home/p/.local/state/wreckfield", "/home/p/.local/share/wreckfield"},
      {"/home/p", "/s", "/d", "/s/wreckfield", "/d/wreckfield"},
      {"/home/p", "rel/state", "", "/home/p/.local/state/wreckfield", "/home/p/.local/share/wreckfield"},
      {nullptr, nullptr, nullptr, "", ""},
      {"relative-home", nullptr, "/d", "", "/d/wreckfield"},
  };
  for (const FolderCase& c : cases) {
    ScopedEnv home("HOME", c.home), state("XDG_STATE_HOME", c.state), data("XDG_DATA_HOME", c.data);
    EXPECT_EQ(UserStateFolder(), c.expectState) << (c.home ? c.home : "(no home)");
    EXPECT_EQ(UserDataFolder(), c.expectData) << (c.home ? c.home : "(no home)");
  }
}

TEST(UserDirs, PicturesFromUserDirsFileOrTheDefault) {
  const std::filesystem::path config = std::filesystem::path(::testing::TempDir()) / "wf_userdirs_config";
  std::filesystem::create_directories(config);
  ScopedEnv home("HOME", "/home/p"), xdg("XDG_CONFIG_HOME", config.c_str());
  struct Case {
    const char* file;  // user-dirs.dirs, or nullptr for none
    const char* expect;
  } cases[] = {
      {nullptr, "/home/p/Pictures"},
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/p/Bilder"},
      {"# comment\nXDG_MUSIC_DIR=\"$HOME/M\"\nXDG_PICTURES_DIR=\"/srv/shots\"\n", "/srv/shots"},
      {"XDG_PICTURES_DIR=\"relative\"\n", "/home/p/Pictures"},
      {"XDG_PICTURES_DIR=\"$HOME/unterminated\n", "/home/p/Pictures"},
  };
  for (const Case& c : cases) {
    // Clears the previous case's file, so the nullptr case really runs without one.
    std::filesystem::remove(config / "user-dirs.dirs");
    if (c.file) std::ofstream(config / "user-dirs.dirs") << c.file;
    EXPECT_EQ(UserPicturesFolder(), c.expect) << (c.file ? c.file : "(no file)");
  }
  std::filesystem::remove_all(config);
}

}  // namespace
}  // namespace wf
