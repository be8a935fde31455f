// The interface's subsystem: draws the canvases and world-space labels through the render
// system's overlay hook. It hooks itself into the engine's RenderSystem at the first frame
// that has one, so it can be added before or after it:
//
//   engine.AddSubsystem<UiSystem>(engine);
//
// Headless (no window) it draws nothing; layout, raycasts and clicks work without it.
#pragma once

#include <memory>

#include "platform/render/render_system.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui_mesh.h"

namespace wf {

class UiGlRenderer;

class UiSystem : public Subsystem, public OverlayDrawer {
 public:
  explicit UiSystem(Engine& engine);
  ~UiSystem() override;

  void LateFrame() override;
  void DrawOverlay(int widthPx, int heightPx) override;
  /// What the last overlay drew.
  const UiMesh& LastMesh() const { return mesh_; }
  int LastDrawCalls() const { return drawCalls_; }

 private:
  void Attach();
  Engine& engine_;
  RenderSystem* attached_ = nullptr;
  UiMesh mesh_;
  std::unique_ptr<UiGlRenderer> gl_;
  bool glFailed_ = false;
  int drawCalls_ = 0;
};

}  // namespace wf
