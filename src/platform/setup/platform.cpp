#include "platform/setup/platform.h"

#include "platform/input/input_system.h"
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
  // Input first: it pumps the events every other module sees.
  engine->AddSubsystem<InputSystem>(*engine);
  // The other subsystems join here as their modules provide them.
  return engine;
}

}  // namespace wf
