// Preferences: defaults, persistence, corrupt files and writes killed half-way.
#include "platform/store/prefs_store.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/log/log.h"
#include "support/test_engine.h"

namespace wf {
namespace {

// The inner scope destroys the first store before the second opens the same folder, so the 3 read
// back can't come from that object's memory. CameraIndex is read with no default given.
TEST(PrefsStoreTest, DefaultsPersistAndDelete) {
  test::TempDir dir;
  {
    PrefsStore p(dir.Path());
    EXPECT_EQ(p.GetInt("car", 7), 7);
    EXPECT_FALSE(p.HasKey("car"));
    p.SetInt("car", 3);
    p.SetInt("CameraIndex", 1);
    EXPECT_TRUE(p.Flush());
  }
  PrefsStore again(dir.Path());
  EXPECT_EQ(again.GetInt("car", 7), 3);
  EXPECT_EQ(again.GetInt("CameraIndex"), 1);
  again.DeleteKey("car");
  again.Flush();
  EXPECT_FALSE(PrefsStore(dir.Path()).HasKey("car"));
}

TEST(PrefsStoreTest, CorruptFileIsReportedSetAsideAndDefaultsUsed) {
  test::TempDir dir;
  // Three kinds of damage: an object cut short, valid JSON whose top level is an array, and a
  // value of the wrong type.
  for (const char* text : {"{\"car\": 2", "[1, 2]", "{\"car\": \"two\"}"}) {
    dir.Write("prefs.json", text);
    LogCapture logs;
    PrefsStore p(dir.Path());
    EXPECT_EQ(p.GetInt("car", 5), 5) << text;
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "corrupt")) << text;
    std::ifstream aside(dir.Path() + "/prefs.json.corrupt");
    EXPECT_TRUE(aside.good()) << text;
    // The store stays usable after the bad file is set aside: the new value is flushed and a fresh
    // store reads it back.
    p.SetInt("car", 1);
    EXPECT_TRUE(p.Flush());
    EXPECT_EQ(PrefsStore(dir.Path()).GetInt("car"), 1);
  }
}

// A value this game could not have written (it does not fit an int) is as if absent: never
// wrapped (4294967297 read as 1) and never written back.
TEST(PrefsStoreTest, ValuesThatDoNotFitAreAbsentAndTheRestIsKept) {
  struct Case {
    const char* value;
    bool kept;
    int read;
  };
  const Case cases[] = {
      {"4294967297", false, -7},
      {"-2147483649", false, -7},
      {"18446744073709551615", false, -7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"0", true, 0},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.Write("prefs.json", std::string("{\"car\": ") + c.value + ", \"CameraIndex\": 2}");
    LogCapture logs;
    PrefsStore p(dir.Path());
    EXPECT_EQ(p.HasKey("car"), c.kept) << c.value;
    EXPECT_EQ(p.GetInt("car", -7), c.read) << c.value;
    EXPECT_EQ(p.GetInt("CameraIndex"), 2) << c.value;
    EXPECT_FALSE(logs.Contains(LogLevel::Warning, "corrupt")) << c.value;
    EXPECT_EQ(logs.Contains(LogLevel::Warning, "'car'"), !c.kept) << c.value;
    p.SetInt("Quality", 1);
    ASSERT_TRUE(p.Flush());
    std::ifstream in(dir.Path() + "/prefs.json");
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written.find("\"car\"") != std::string::npos, c.kept) << written;
  }
}

// What is not a plain text file is never read as preferences: text after a NUL byte would be
// dropped unseen (the file is set aside as corrupt), and a FIFO would block the game at start.
TEST(PrefsStoreTest, NulBytesAndFifosAreNotReadAsPreferences) {
  test::TempDir dir;
  dir.Write("prefs.json", std::string("{\"car\": 2}") + '\0' + "{\"car\": 3}");
  {
    LogCapture logs;
    PrefsStore p(dir.Path());
    EXPECT_FALSE(p.HasKey("car"));
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "corrupt"));
  }
  test::TempDir fifoDir;
  ASSERT_EQ(mkfifo((fifoDir.Path() + "/prefs.json").c_str(), 0600), 0);
  LogCapture logs;
  PrefsStore p(fifoDir.Path());  // returns at once
  EXPECT_FALSE(p.HasKey("car"));
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "not a regular file"));
}

TEST(PrefsStoreTest, FailedWriteIsReportedAndKeepsValues) {
  test::TempDir dir;
  const std::string blocked = dir.Write("file", "not a folder") + "/sub";
  LogCapture logs;
  PrefsStore p(blocked);
  p.SetInt("car", 4);
  EXPECT_FALSE(p.Flush());
  EXPECT_FALSE(p.FlushIfDirty());
  EXPECT_EQ(logs.Count(LogLevel::Error, "Could not write preferences"), 1)
      << "reported once, not every frame";
  EXPECT_EQ(p.GetInt("car"), 4);
}

// A writer killed at random moments never leaves a torn file: every survivor is complete
// and holds one consistent generation of values.
TEST(PrefsStoreTest, KilledWriterLeavesTheFileIntact) {
  test::TempDir dir;
  {
    PrefsStore p(dir.Path());
    for (int k = 0; k < 20; ++k) p.SetInt("key" + std::to_string(k), 0);
    ASSERT_TRUE(p.Flush());
  }
  std::mt19937 rng(12345);
  for (int round = 0; round < 25; ++round) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      PrefsStore p(dir.Path());
      for (int gen = 1;; ++gen) {
        for (int k = 0; k < 20; ++k) p.SetInt("key" + std::to_string(k), gen);
        p.Flush();
      }
    }
    usleep(200 + rng() % 3000);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    LogCapture logs;
    PrefsStore check(dir.Path());
    EXPECT_FALSE(logs.Contains(LogLevel::Warning, "corrupt")) << "round " << round;
    // The killed writer's temporary file, if it left one, is gone once a store starts.
    std::ifstream leftover(dir.Path() + "/prefs.json.tmp." + std::to_string(pid));
    EXPECT_FALSE(leftover.good()) << "round " << round;
    const int gen = check.GetInt("key0", -1);
    EXPECT_GE(gen, 0);
    for (int k = 1; k < 20; ++k)
      EXPECT_EQ(check.GetInt("key" + std::to_string(k), -1), gen) << "round " << round;
  }
}

}  // namespace
}  // namespace wf
