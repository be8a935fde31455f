// Builds an engine with every platform facility plugged in: the type registry of each
// module, and the input, physics, rendering, interface and audio subsystems.
#pragma once

#include <memory>
#include <string>

#include "platform/scene/engine.h"

namespace wf {

class TypeRegistry;

/// Registers every platform type into the engine's registry.
void RegisterPlatformTypes(TypeRegistry& registry);

struct PlatformOptions {
  /// Open a window with a GL context; without one the renderer only computes visibility.
  bool window = false;
  /// A window that is never shown (screenshots of headless runs).
  bool hiddenWindow = false;
  /// Ask for an OpenGL ES 3.0 context instead of desktop 3.3 core.
  bool gles = false;
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
  /// Render the sound into this WAV file instead of the sound device.
  std::string audioOut;
};

/// A new engine with the platform's subsystems. The caller registers the game's types.
std::unique_ptr<Engine> CreateEngine(const EngineOptions& options, const PlatformOptions& platform = {});

}  // namespace wf
