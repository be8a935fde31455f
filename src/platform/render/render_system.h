// The rendering subsystem: found with engine.Get<RenderSystem>().
//
// LateFrame computes which renderers each active camera sees (also headless). Render draws
// every active camera in depth order through the backend (OpenGL in a window, or the null
// backend in headless runs), then the overlay, then writes a requested screenshot and
// presents.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/engine.h"

namespace wf {

class Window;
class CanvasScaler;
class RenderBackend;
struct FrameData;

/// The interface draws itself through this after all cameras. State on entry: viewport the
/// whole window (widthPx x heightPx, origin bottom left), depth test and depth writes off,
/// face culling off, scissor off, blending on with (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), no
/// program, vertex array or buffer bound, texture unit 0 active with no texture bound.
/// The drawer may leave any state behind; the renderer sets what it needs every frame.
struct OverlayDrawer {
  virtual ~OverlayDrawer() = default;
  virtual void DrawOverlay(int widthPx, int heightPx) = 0;
};

struct RenderSystemOptions {
  /// Open a window with an OpenGL context; false gives the null backend.
  bool window = false;
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
  bool resizable = true;
  /// Hidden windows still render (tests, screenshots).
  bool hidden = false;
  /// Request an OpenGL ES 3.0 context instead of desktop 3.3 core.
  bool gles = false;
  std::string title = "Wreckfield";
};

struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int meshUploads = 0;  ///< vertex buffer (re)uploads this frame
  int textureUploads = 0;
  int shadowDrawCalls = 0;
  int shadowTriangles = 0;
  int camerasDrawn = 0;
  int visibleRenderers = 0;
  int lights = 0;
  /// GL state changes the draws asked for: programs, textures and vertex arrays bound.
  int programBinds = 0;
  int textureBinds = 0;
  int vertexArrayBinds = 0;
  /// Draw calls that drew more than one copy of a mesh, and the copies they drew.
  int instancedDraws = 0;
  int instances = 0;
  /// Items left out because they would cover too few pixels (a distant car's small parts).
  int detailCulled = 0;
  /// Main-thread CPU time of Render(): draw lists, culling and issuing the GL calls.
  float cpuMs = 0;
  int StateChanges() const { return programBinds + textureBinds + vertexArrayBinds; }
};

class RenderSystem : public Subsystem {
 public:
  explicit RenderSystem(Engine& engine, RenderSystemOptions options = {});
  ~RenderSystem() override;

  /// True when a window and GL context exist (false for the null backend or on failure).
  bool HasWindow() const;
  Window* GetWindow() const { return window_.get(); }
  /// The GL renderer and version in use, or "none" headless.
  std::string RendererName() const;

  void LateFrame() override;
  void Render() override;

  /// Recomputes visibility now (LateFrame does this every frame).
  void UpdateVisibility();

  void SetOverlayDrawer(OverlayDrawer* drawer) { overlay_ = drawer; }
  /// Writes a PNG of the next rendered frame (after the overlay). Returns false at once when
  /// there is nothing to read (null backend).
  bool RequestScreenshot(const std::string& path);
  /// Result of the last screenshot: true when the file was written.
  bool LastScreenshotOk() const { return lastShotOk_; }
  bool ScreenshotPending() const { return !shotPath_.empty(); }
  /// Keeps a copy of every rendered frame's pixels for ReadPixels (tests, tools).
  void SetKeepLastFrame(bool keep) { keepLastFrame_ = keep; }
  /// The last rendered frame (RGBA8, rows from the top), when SetKeepLastFrame is on; false
  /// for the null backend or before the first frame.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);

  const RenderStats& Stats() const { return stats_; }
  void SetFullscreen(bool on);
  void SetVsync(bool on);
  /// Window size in screen points; ignored without a window.
  void SetWindowSize(int width, int height);

 private:
  void BuildFrame(FrameData& frame);

  Engine& engine_;
  RenderSystemOptions options_;
  std::unique_ptr<CanvasScaler> canvasScaler_;  ///< browser only
  std::unique_ptr<Window> window_;
  std::unique_ptr<RenderBackend> backend_;
  OverlayDrawer* overlay_ = nullptr;
  std::string shotPath_;
  bool lastShotOk_ = false;
  RenderStats stats_;
  int64_t lastVisibilityFrame_ = -1;
  bool keepLastFrame_ = false;
  int eventHook_ = -1;
  std::vector<uint8_t> lastFrame_;
  int lastW_ = 0, lastH_ = 0;
};

}  // namespace wf
