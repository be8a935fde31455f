/*
 * Turns the engine's cameras, lights and renderers into plain draw data and passes it to a backend
 * each frame. LateFrame records the camera frustums against which renderers test their visibility.
 * Render then refreshes the screen size, has BuildFrame gather one shared item list, and for each
 * camera picks meshes, culls and draws, before the overlay, pixel readback and buffer swap.
 * Without a window it stops after the visibility step. The constructor settles which case applies:
 * window_ stays set only when the GL backend was created, so later code tests window_ alone.
 */
#include "platform/render/render_system.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"
#include "platform/os/sdl_event_hook.h"
#include "platform/render/camera.h"
#include "platform/render/canvas_scale_web.h"
#include "platform/render/draw_batching.h"
#include "platform/render/effects_draw.h"
#include "platform/render/environment.h"
#include "platform/render/gltf_model.h"
#include "platform/render/light.h"
#include "platform/render/render_backend.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"
#include "platform/render/view_culling.h"
#include "platform/render/window.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"
#include "platform/time/thread_cpu_clock.h"

namespace wf {
namespace {

bool Emissive(const DrawItem& d) {
  const Color e = SurfaceOf(d).emission;
  return e.r > 0 || e.g > 0 || e.b > 0;
}

// Sorts a copy, leaving the world's own list in its order. Cameras of equal depth keep their list
// order, so which one draws over the other does not change between frames.
std::vector<Camera*> SortedCameras(Engine& e) {
  std::vector<Camera*> cams = WorldOf(e).cameras;
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return cams;
}

}  // namespace

RenderSystem::RenderSystem(Engine& engine, RenderSystemOptions options) : engine_(engine), options_(options) {
  // The requested size stands in for a real one in headless runs; with a window, Render overwrites
  // it every frame.
  ScreenInfo& screen = engine_.Statics<ScreenInfo>();
  screen.width = options.width;
  screen.height = options.height;
  if (options.window) {
    WindowDef def;
    def.title = options.title;
    def.width = options.width;
    def.height = options.height;
    def.fullscreen = options.fullscreen;
    def.vsync = options.vsync;
    def.resizable = options.resizable;
    def.hidden = options.hidden;
    def.gles = options.gles;
#ifdef __EMSCRIPTEN__
    canvasScaler_ = std::make_unique<CanvasScaler>();  // before the window takes its first size
#endif
    window_ = Window::Create(def);
    // The GL backend needs the context that the window brings, so the window comes first. If
    // either fails, both end up empty and the null backend takes over, so backend_ is set from
    // here on.
    if (window_) backend_ = CreateGlBackend(window_->IsGles());
    if (!backend_) {
      log::Error("[RenderSystem] no OpenGL rendering available; continuing without drawing");
      window_.reset();
    }
  }
  if (!backend_) backend_ = CreateNullBackend();
  if (window_) {
    // Resizes need nothing here (the drawable size is read every frame); a closed window
    // ends the run.
    Window* w = window_.get();
    Engine* e = &engine_;
    eventHook_ = AddSdlEventHook([w, e](const SDL_Event& ev) {
      w->HandleEvent(&ev);
      if (w->CloseRequested()) e->RequestQuit();
    });
  }
}

std::string RenderSystem::RendererName() const { return backend_->Describe(); }

RenderSystem::~RenderSystem() {
  // The hook holds a raw pointer to the window, so it goes before the window does. The backend is
  // destroyed while the context is still there and current, and the window last.
  if (eventHook_ >= 0) RemoveSdlEventHook(eventHook_);
  if (window_) window_->MakeCurrent();
  backend_.reset();
  window_.reset();
}

bool RenderSystem::HasWindow() const { return window_ != nullptr; }

void RenderSystem::SetFullscreen(bool on) {
  if (window_) window_->SetFullscreen(on);
}

void RenderSystem::SetVsync(bool on) {
  if (window_) window_->SetVsync(on);
}

void RenderSystem::SetWindowSize(int width, int height) {
  if (window_) window_->SetSize(width, height);
}

void RenderSystem::UpdateVisibility() {
  // Only the cameras are taken here; each renderer tests itself when first asked, so a
  // headless run with many vehicles pays only for the renderers someone asks about.
  RenderWorld& w = WorldOf(engine_);
  w.visibilityCameras.clear();
  for (Camera* c : w.cameras) {
    VisibilityCamera vc;
    FrustumPlanes(c->ProjectionMatrix() * c->WorldToCameraMatrix(), vc.planes);
    vc.cullingMask = c->cullingMask.bits;
    w.visibilityCameras.push_back(vc);
  }
  ++w.visibilityPass;
  // Lets Render see that this frame's visibility is already done and skip a second pass.
  lastVisibilityFrame_ = engine_.GetTime().FrameCount();
}

// The plane normals point inward, and r is how far the box reaches along a normal. A box is
// rejected only when it lies wholly behind one plane: with extents (1, 2, 3) and normal (0, 1, 0),
// r is 2, so a centre 1.5 behind the plane still passes. Some boxes just outside a frustum corner
// pass too. With no cameras the answer is false.
bool VisibleToAnyCamera(const RenderWorld& w, const Bounds& box, int layer) {
  for (const VisibilityCamera& vc : w.visibilityCameras) {
    if (!((vc.cullingMask >> (layer & 31)) & 1u)) continue;
    bool inside = true;
    for (int i = 0; i < 6 && inside; ++i) {
      const VisibilityPlane& p = vc.planes[i];
      const float r = std::fabs(p.n.x) * box.extents.x + std::fabs(p.n.y) * box.extents.y +
                      std::fabs(p.n.z) * box.extents.z;
      inside = Vec3::Dot(p.n, box.center) + p.d >= -r;
    }
    if (inside) return true;
  }
  return false;
}

void RenderSystem::LateFrame() { UpdateVisibility(); }

void RenderSystem::BuildFrame(FrameData& f) {
  RenderWorld& w = WorldOf(engine_);
  f.quality = QualitySettings::Current();
  f.env = w.environments.empty() ? EnvironmentSettings{} : w.environments.front()->settings;
  for (Light* l : w.lights) {
    LightItem li;
    li.type = l->type;
    li.position = l->transform().Position();
    li.direction = l->transform().Forward();
    li.color = l->color;
    li.intensity = l->intensity;
    li.range = l->range;
    li.spotAngle = l->spotAngle;
    li.innerSpotRatio = l->innerSpotRatio;
    li.shadows = l->shadows;
    if (l->type == LightType::Directional) {
      // The brightest directional light is the sun; others are ignored.
      if (!f.hasSun || li.intensity > f.sun.intensity) {
        // On equal intensity the earlier light in the list stays the sun.
        f.sun = li;
        f.hasSun = true;
      }
    } else if (l->intensity > 0 && l->range > 0) {
      f.lights.push_back(li);
    }
  }
  for (Renderer* r : w.renderers) {
    auto* mr = dynamic_cast<MeshRenderer*>(r);
    if (!mr) continue;
    const Mesh* mesh = mr->DrawnMesh();
    if (!mesh) continue;
    // A renderer given no materials draws a loaded model with the model's own, taken into its
    // list once (they stay when a dent swaps the model for a copy of its mesh).
    if (mr->SharedMaterials().empty())
      if (const auto* model = dynamic_cast<const GltfModel*>(mesh); model && !model->Materials().empty())
        mr->SetSharedMaterials({model->Materials().begin(), model->Materials().end()});
    // Taken after the list may have been filled from the model, so a first draw already has its
    // materials.
    const auto& mats = mr->SharedMaterials();
    DrawItem d;
    d.mesh = d.fullMesh = mesh;
    d.farMesh = mr->DrawnFarMesh();
    d.shadowMesh = mr->DrawnShadowMesh();
    d.model = mr->transform().LocalToWorldMatrix();
    d.bounds = mr->WorldBounds();
    d.layer = mr->object().Layer();
    d.castShadows = mr->castShadows;
    d.receiveShadows = mr->receiveShadows;
    // Items hold plain pointers into renderers, meshes and materials and own nothing, so the frame
    // data must not outlive the Render call that built it.
    d.block = mr->PropertyBlock().IsEmpty() ? nullptr : &mr->PropertyBlock();
    const int subs = std::max(1, mesh->SubMeshCount());
    for (int s = 0; s < subs; ++s) {
      d.submesh = s;
      // Submeshes beyond the material list reuse its last entry: with 2 materials, 3 submeshes get
      // materials 0, 1 and 1. An empty list gives a null material.
      d.material =
          s < static_cast<int>(mats.size()) ? mats[s].get() : (mats.empty() ? nullptr : mats.back().get());
      f.items.push_back(d);
    }
  }
  AddEffectsGeometry(engine_, f);
}

void RenderSystem::Render() {
  ScreenInfo& screen = engine_.Statics<ScreenInfo>();
  // The scaler runs before the window size is read, so the size and pixelsPerPoint below belong to
  // the same frame.
  if (canvasScaler_ && window_) canvasScaler_->Frame();
  if (window_) {
    // The lower limit of 1 keeps a window reporting no size from passing zero on to the drawing
    // code.
    screen.width = std::max(1, window_->Width());
    screen.height = std::max(1, window_->Height());
    if (canvasScaler_) screen.pixelsPerPoint = canvasScaler_->scale();
  }
  // Covers a Render call without a LateFrame in the same frame.
  if (lastVisibilityFrame_ != engine_.GetTime().FrameCount()) UpdateVisibility();
  // Without a window there is nothing to draw: no draw lists, no culling, no counting (the
  // renderers answer visibility questions themselves).
  if (!window_) return;
  const double cpu0 = ThreadCpuSeconds();
  int visible = 0;
  for (Renderer* r : WorldOf(engine_).renderers) visible += r->IsVisible() ? 1 : 0;

  FrameData frame;
  BuildFrame(frame);
  int detailCulled = 0;
  backend_->BeginFrame(screen.width, screen.height);
  for (Camera* c : SortedCameras(engine_)) {
    ViewData v;
    v.view = c->WorldToCameraMatrix();
    v.proj = c->ProjectionMatrix();
    v.position = c->transform().Position();
    v.forward = c->transform().Forward();
    v.nearClip = c->nearClipPlane;
    v.farClip = c->farClipPlane;
    v.fov = c->VerticalFieldOfView();
    v.aspect = c->Aspect();
    v.x = c->PixelX();
    v.y = c->PixelY();
    v.width = c->PixelWidth();
    v.height = c->PixelHeight();
    v.clear = static_cast<int>(c->clearFlags);
    v.background = c->backgroundColor;
    v.cullingMask = c->cullingMask.bits;
    VisibilityPlane planes[6];
    FrustumPlanes(v.proj * v.view, planes);
    const float lodBias = frame.quality.lodBias;
    for (uint32_t i = 0; i < frame.items.size(); ++i) {
      DrawItem& d = frame.items[i];
      // Shadow casters take this view's choice too, seen or not.
      const float px = ProjectedRadiusPx(d.bounds, v.position, v.fov, v.height);
      // The items are shared by all cameras, so this choice is written into the item anew for each
      // view and holds only until the next camera's loop. DrawView must therefore run before that.
      // Setting fullMesh again undoes a far mesh chosen by an earlier camera.
      if (d.farMesh) d.mesh = px < FarMeshRadiusPx(lodBias) ? d.farMesh : d.fullMesh;
      if (!((v.cullingMask >> (d.layer & 31)) & 1u)) continue;
      if (!BoxInPlanes(d.bounds, planes, 6)) continue;
      // Far away, a car's small parts cover less than a pixel: leave them out.
      if (px < MinDrawRadiusPx(Emissive(d), lodBias)) {
        // Summed over the cameras, so one item can count more than once in a frame.
        ++detailCulled;
        continue;
      }
      v.visibleItems.push_back(i);
    }
    BuildEffectSprites(engine_, frame, v);
    backend_->DrawView(frame, v);
  }
  backend_->DrawOverlay(overlay_, screen.width, screen.height);
  // Pixels are read after the overlay, so they include it, and before the swap. A failed read
  // empties the copy, which makes ReadPixels return false instead of giving an older frame.
  if (keepLastFrame_ && !backend_->ReadPixels(lastFrame_, lastW_, lastH_)) lastFrame_.clear();
  if (!shotPath_.empty()) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    // ReadPixels has to come first in this chain because it sets w and h. The image is written
    // with 4 bytes per pixel and rows of w * 4 bytes.
    lastShotOk_ = backend_->ReadPixels(px, w, h) && w > 0 && h > 0 &&
                  stbi_write_png(shotPath_.c_str(), w, h, 4, px.data(), w * 4) != 0;
    if (!lastShotOk_)
      log::Error("[RenderSystem] cannot write screenshot {0}", shotPath_);
    else
      log::Info("[RenderSystem] screenshot written to {0}", shotPath_);
    // Cleared after a failure as well, so a request is tried once and not again every frame.
    shotPath_.clear();
  }
  backend_->EndFrame();
  stats_ = backend_->stats;
  // These counts are made here, not in the backend, so they are filled in after its stats are
  // copied, which would overwrite them.
  stats_.visibleRenderers = visible;
  stats_.detailCulled = detailCulled;
  stats_.lights = static_cast<int>(frame.lights.size()) + (frame.hasSun ? 1 : 0);
  if (window_) window_->Swap();
  stats_.cpuMs = static_cast<float>((ThreadCpuSeconds() - cpu0) * 1000.0);
}

// Only notes the path; the file is written during the next Render, and LastScreenshotOk keeps its
// earlier value until then. A second request before that frame replaces the first.
bool RenderSystem::RequestScreenshot(const std::string& path) {
  if (!window_) {
    log::Error("[RenderSystem] screenshot {0} needs a window (run without --headless)", path);
    lastShotOk_ = false;
    return false;
  }
  shotPath_ = path;
  return true;
}

// Hands out a copy, so the caller's pixels stay as they are when the next frame is drawn. On false
// the arguments are left untouched.
bool RenderSystem::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  if (!keepLastFrame_ || lastFrame_.empty()) return false;
  rgba = lastFrame_;
  width = lastW_;
  height = lastH_;
  return true;
}

}  // namespace wf
