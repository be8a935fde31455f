#include "platform/setup/platform.h"

#include "platform/scene/registry.h"

namespace wf {

void RegisterPlatformTypes(TypeRegistry& registry) {
  RegisterCoreTypes(registry);
  RegisterPhysicsTypes(registry);
  RegisterRenderTypes(registry);
  RegisterUiTypes(registry);
  RegisterInputTypes(registry);
  RegisterAudioTypes(registry);
}

std::unique_ptr<Engine> CreateEngine(const EngineOptions& options) {
  auto engine = std::make_unique<Engine>(options);
  RegisterPlatformTypes(engine->Types());
  // Subsystems join here as their modules provide them (input first: it pumps events).
  return engine;
}

}  // namespace wf
