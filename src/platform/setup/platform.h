// Builds an engine with every platform facility plugged in: the type registry of each
// module, and the physics, rendering, input and audio subsystems (a window and audio device
// unless headless).
#pragma once

#include <memory>

#include "platform/scene/engine.h"

namespace wf {

class TypeRegistry;

void RegisterCoreTypes(TypeRegistry& registry);
void RegisterPhysicsTypes(TypeRegistry& registry);
void RegisterRenderTypes(TypeRegistry& registry);
void RegisterUiTypes(TypeRegistry& registry);
void RegisterInputTypes(TypeRegistry& registry);
void RegisterAudioTypes(TypeRegistry& registry);

/// Registers every platform type into the engine's registry.
void RegisterPlatformTypes(TypeRegistry& registry);

/// A new engine with the platform's subsystems. The caller registers the game's types.
std::unique_ptr<Engine> CreateEngine(const EngineOptions& options);

}  // namespace wf
