// A small state object for the page that hosts the game in a browser: once per frame it is
// published as `window.gameState` (frame count, frame times, the input devices as the game
// sees them: touches, tilt, virtual controls), so that the page, its tests and its developer
// tools can watch the game without reading its memory. Other code adds its own entries
// through providers (the program adds the player car's speed); the platform knows nothing of
// the game. Outside the browser the snapshot is built but published nowhere.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/engine.h"

namespace wf {

/// What providers write into: flat entries of the state object.
class PageStateWriter {
 public:
  virtual ~PageStateWriter() = default;
  virtual void Number(std::string_view key, double value) = 0;
  virtual void Flag(std::string_view key, bool value) = 0;
  virtual void Text(std::string_view key, std::string_view value) = 0;
  /// A list of numbers (a rectangle, a vector).
  virtual void Numbers(std::string_view key, std::initializer_list<double> values) = 0;
};

class WebPageState : public Subsystem {
 public:
  using Provider = std::function<void(PageStateWriter&)>;

  explicit WebPageState(Engine& engine);
  ~WebPageState() override;

  /// Called at the end of every frame, after the platform's own entries.
  void AddProvider(Provider provider) { providers_.push_back(std::move(provider)); }

  /// The state object of the last frame as JSON text.
  const std::string& Snapshot() const { return snapshot_; }

  void BeginFrame() override;
  void EndFrame() override;

 private:
  struct Sticky;
  Engine& engine_;
  std::vector<Provider> providers_;
  std::string snapshot_;
  std::unique_ptr<Sticky> sticky_;
};

}  // namespace wf
