/*
 * Runs argument strings through ParseCommandLine and checks which numeric values it accepts and
 * what the refusal says. A table holds one string per case with the error text expected, and each
 * string is split at spaces into the argument list the parser takes. Accepted cases in the table
 * prove only that parsing succeeds, so a last part parses the largest values again and compares
 * the stored fields.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wf {
namespace {

// Cuts at every single space, so two spaces in a row yield an empty argument: "--frames  5"
// becomes "--frames", "", "5", which is how the table passes an empty value. A trailing space adds
// nothing.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < s.size()) {
    size_t end = s.find(' ', start);
    // The last piece has no space after it; ending it at the string's size puts start past the end
    // and stops the loop.
    if (end == std::string::npos) end = s.size();
    out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Numbers that do not fit, are not finite or would make a run that never ends are refused
// with one line naming the flag (main turns a refusal into exit status 2).
TEST(CommandLine, NumbersOutOfRangeOrNotWhollyNumbersAreRefused) {
  struct Case {
    const char* args;
    // Matched as a substring, so an entry may give just the start of the message.
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {"--frames 99999999999", "--frames expects a whole number from 0 to 2147483647, got '99999999999'"},
      {"--frames 2147483648", "--frames expects a whole number"},
      {"--frames -1", "--frames expects a whole number"},
      {"--frames 1e3", "--frames expects a whole number"},
      {"--frames 0x10", "--frames expects a whole number"},
      {"--frames +5", "--frames expects a whole number"},
      {"--frames  5", "--frames expects a whole number"},
      {"--frames 2147483647", ""},
      {"--level 99999999999999", "--level expects a name or a build index from 0 to 2147483647"},
      {"--level 2", ""},
      {"--level test_track", ""},
      {"--car 100000", "--car expects a whole number from 0 to 9999"},
      {"--seed 18446744073709551615", ""},
      {"--seed 18446744073709551616", "--seed expects a whole number"},
      {"--seed -1", "--seed expects a whole number"},
      {"--fixed-delta 1e-30", "--fixed-delta expects seconds from 0.0001 to 1, got '1e-30'"},
      {"--fixed-delta 0", "--fixed-delta expects seconds"},
      {"--fixed-delta 5", "--fixed-delta expects seconds"},
      {"--fixed-delta nan", "--fixed-delta expects seconds"},
      {"--fixed-delta 0.02", ""},
      {"--seconds 1e300", "--seconds expects seconds from 0 to 1000000"},
      {"--seconds inf", "--seconds expects seconds"},
      {"--seconds 1e-400", "--seconds expects seconds"},
      {"--seconds -1", "--seconds expects seconds"},
      {"--seconds 2.5", ""},
      {"--screenshot s.png --at 1e9", "--at expects seconds"},
      {"--crash-test wall --speed 401", "--speed expects km/h between 0 and 400"},
      {"--crash-test wall --speed 1e40", "--speed expects km/h"},
      {"--crash-test wall --speed 400", ""},
      {"--audition e --param rpm=1e40 --seconds 1 --audio-out a.wav", "--param expects NAME=V"},
      {"--audition e --param rpm=0.5:1 --seconds 1 --audio-out a.wav", ""},
  };
  for (const Case& c : cases) {
    CommandLine cl;
    std::string error;
    const bool ok = ParseCommandLine(Split(c.args), cl, error);
    // Accepted cases need their own branch, because find with an empty string returns 0 and would
    // match whatever the message.
    if (*c.error == '\0') {
      EXPECT_TRUE(ok) << c.args << ": " << error;
    } else {
      EXPECT_FALSE(ok) << c.args;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.args << " -> " << error;
    }
  }
  CommandLine cl;
  std::string error;
  // ASSERT, since the fields compared below mean nothing after a failed parse.
  ASSERT_TRUE(
      ParseCommandLine(Split("--level 7 --frames 2147483647 --seed 18446744073709551615"), cl, error));
  EXPECT_EQ(cl.levelIndex, 7);
  EXPECT_EQ(cl.frames, 2147483647);
  EXPECT_EQ(cl.seed, 18446744073709551615ull);
  ASSERT_TRUE(ParseCommandLine(Split("--level test_track"), cl, error));
  EXPECT_EQ(cl.level, "test_track");
}

}  // namespace
}  // namespace wf
