// Test fixtures: a fresh engine per test, with its preferences in a private temporary
// folder so tests never touch the user's files or each other's.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/scene/engine.h"

namespace wf::test {

/// A unique empty folder under the system's temporary folder, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }
  /// Writes a file (creating folders) and returns its full path.
  std::string Write(const std::string& relative, const std::string& text) const;

 private:
  std::string path_;
};

struct EngineSetup {
  bool platform = true;    ///< register platform types (and the subsystems CreateEngine adds)
  bool game = true;        ///< register the game's types
  std::string contentDir;  ///< empty: the repository's content folder
  float fixedDelta = 0.0f;
};

/// Builds a headless engine for a test.
std::unique_ptr<Engine> MakeTestEngine(const TempDir& prefs, const EngineSetup& setup = {});

/// Base fixture: `engine` is a headless engine with every type registered.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { engine = MakeTestEngine(prefsDir, Setup()); }
  void TearDown() override { engine.reset(); }
  virtual EngineSetup Setup() const { return {}; }
  /// Runs frames of dt seconds of game time.
  void Frames(int n, float dt = 0.02f) {
    for (int i = 0; i < n; ++i) engine->RunFrame(dt);
  }

  TempDir prefsDir;
  std::unique_ptr<Engine> engine;
};

/// A test engine (Base: EngineTest or one built on it) whose content folder is a fresh
/// temporary one the test fills.
template <class Base>
class WithTempContent : public Base {
 protected:
  EngineSetup Setup() const override {
    EngineSetup s;
    s.contentDir = content.Path();
    return s;
  }
  TempDir content;
};

}  // namespace wf::test
