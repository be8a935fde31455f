#include "platform/log/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/log/log.h"

namespace wf {
namespace {

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) / ("wf_log_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

// Each run opens a fresh log and the earlier runs' logs move down one place; the oldest kept
// run is the fourth before this one, and nothing older is left on disk.
TEST_F(LogFileTest, EachRunRotatesAndKeepsFourEarlierRuns) {
  log::SetStderrEnabled(false);
  for (int run = 1; run <= 7; ++run) {
    LogFile file;
    std::string error;
    ASSERT_TRUE(file.Open(dir_.string(), error)) << error;
    log::Warning("run {0}", run);
  }
  log::SetStderrEnabled(true);
  EXPECT_NE(Read(dir_ / "wreckfield.log").find("[warning] run 7"), std::string::npos);
  for (int back = 1; back <= LogFile::kKeptRuns; ++back)
    EXPECT_NE(
        Read(dir_ / ("wreckfield." + std::to_string(back) + ".log")).find("run " + std::to_string(7 - back)),
        std::string::npos)
        << back;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "wreckfield.5.log"));
}

// A closed log receives nothing more: its sink leaves with it.
TEST_F(LogFileTest, LinesAfterCloseAreNotWritten) {
  {
    LogFile file;
    std::string error;
    ASSERT_TRUE(file.Open(dir_.string(), error)) << error;
    file.Note("kept");
  }
  log::SetStderrEnabled(false);
  log::Info("after close");
  log::SetStderrEnabled(true);
  const std::string text = Read(dir_ / "wreckfield.log");
  EXPECT_NE(text.find("[info] kept"), std::string::npos);
  EXPECT_EQ(text.find("after close"), std::string::npos);
}

// A message logged without end cannot fill the disk: the file stops at its limit, saying so.
TEST_F(LogFileTest, StopsAtItsSizeLimit) {
  LogFile file;
  std::string error;
  ASSERT_TRUE(file.Open(dir_.string(), error)) << error;
  const std::string line(1000, 'x');
  for (size_t i = 0; i < LogFile::kMaxBytes / 1000 + 10; ++i) file.Append(line + "\n");
  const auto size = std::filesystem::file_size(dir_ / "wreckfield.log");
  EXPECT_LE(size, LogFile::kMaxBytes + 200);
  EXPECT_NE(Read(dir_ / "wreckfield.log").find("size limit"), std::string::npos);
}

TEST_F(LogFileTest, AFolderThatCannotBeMadeIsReported) {
  std::ofstream(dir_.string() + "_file") << "not a folder";
  LogFile file;
  std::string error;
  EXPECT_FALSE(file.Open(dir_.string() + "_file/logs", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(file.IsOpen());
  std::filesystem::remove(dir_.string() + "_file");
}

}  // namespace
}  // namespace wf
