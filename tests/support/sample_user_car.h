// The sample player car, written by its content generator for tests that need a user car.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace wf::test {

/// Writes the sample car (car.gltf and car.json) into `folder`.
inline void WriteSampleCar(const std::string& folder) {
  const std::string command = std::string("\"") + WF_PYTHON + "\" \"" + WF_TOOLS_DIR +
                              "/content/vehicles/user_car.py\" \"" + folder + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace wf::test
