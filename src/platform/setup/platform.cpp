#include "platform/setup/platform.h"

#include "platform/anim/anim_types.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/audio_types.h"
#include "platform/input/input_system.h"
#include "platform/input/input_types.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/render/render_system.h"
#include "platform/render/render_types.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_types.h"
#include "platform/ui/canvas_types.h"
#include "platform/ui/ui_system.h"

namespace wf {

void RegisterPlatformTypes(TypeRegistry& registry) {
  RegisterSceneTypes(registry);
  RegisterPhysicsTypes(registry);
  RegisterRenderTypes(registry);
  RegisterCanvasTypes(registry);
  RegisterInputTypes(registry);
  RegisterAudioTypes(registry);
  RegisterAnimTypes(registry);
}

std::unique_ptr<Engine> CreateEngine(const EngineOptions& options, const PlatformOptions& platform) {
  auto engine = std::make_unique<Engine>(options);
  RegisterPlatformTypes(engine->Types());
  // Input first: it pumps the events every other module sees.
  engine->AddSubsystem<InputSystem>(*engine);
  // Physics steps in every fixed step and reports contacts right after.
  engine->AddSubsystem<PhysicsSystem>(*engine);

  RenderSystemOptions render;
  render.window = platform.window;
  render.hidden = platform.hiddenWindow;
  render.gles = platform.gles;
  render.width = platform.width;
  render.height = platform.height;
  render.fullscreen = platform.fullscreen;
  render.vsync = platform.vsync;
  engine->AddSubsystem<RenderSystem>(*engine, render);
  // The interface lays out in LateFrame and draws through the renderer's overlay.
  engine->AddSubsystem<UiSystem>(*engine);

  AudioSystem& audio = engine->AddSubsystem<AudioSystem>(*engine);
  if (!platform.audioOut.empty() && !audio.UseWavFile(platform.audioOut))
    log::Error("Could not open {0} for the sound", platform.audioOut);
  return engine;
}

}  // namespace wf
