// New pictures get a name from the time alone and never overwrite an older one.
#include "platform/os/picture_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_engine.h"

namespace wf {
namespace {

TEST(PicturePath, TimeStampedNamesThatNeverOverwriteAndAFolderMadeOnDemand) {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so 127 and 0 must print as 2027 and 01.
  t.tm_year = 127;
  t.tm_mon = 0;
  t.tm_mday = 3;
  t.tm_hour = 7;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(TimestampedPictureName(t), "wreckfield-2027-01-03_07-05-09.png");

  test::TempDir dir;
  const std::string folder = dir.Path() + "/Pictures/new";
  // Both calls share one time, so their base names collide whatever the clock does meanwhile.
  const std::time_t now = std::time(nullptr);
  const std::string first = NewPicturePath(folder, now);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(std::filesystem::is_directory(folder)) << "the folder is made when missing";
  EXPECT_EQ(std::filesystem::path(first).parent_path(), std::filesystem::path(folder));
  // The file has to exist on disk before the second call, since that is what forces the "-2"
  // suffix.
  std::ofstream(first) << "png";
  const std::string second = NewPicturePath(folder, now);
  EXPECT_NE(second, first);
  EXPECT_EQ(second.substr(second.size() - 6), "-2.png");
  EXPECT_EQ(NewPicturePath("", now), "") << "no folder, no picture";
}

}  // namespace
}  // namespace wf
