// Builds small scenes for render tests: a headless engine plus, where a test needs pixels,
// a hidden window with a GL context (tests skip when no GL is available).
#pragma once

#include <memory>
#include <vector>

#include "platform/geometry/mesh_generators.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"
#include "support/test_engine.h"

namespace wf::test {

// Sets up a scene step by step and hands back raw pointers, so a test can adjust a camera, light
// or renderer before drawing. A test that needs pixels calls AddRenderer with a window first, adds
// its objects, then calls Frame, which runs the engine once and copies the picture out.
class RenderScene : public EngineTest {
 protected:
  RenderSystem& AddRenderer(bool window, bool gles = false, int w = 160, int h = 120) {
    RenderSystemOptions o;
    o.window = window;
    o.hidden = true;
    o.width = w;
    o.height = h;
    o.vsync = false;
    o.gles = gles;
    RenderSystem& rs = engine->AddSubsystem<RenderSystem>(*engine, o);
    // Frame reads the pixels after RunFrame has returned, so the finished picture must still be
    // there.
    rs.SetKeepLastFrame(true);
    return rs;
  }

  Camera* AddCamera(const Vec3& pos, const Vec3& eulerDeg = {}) {
    Object* o = CreateObject("Camera");
    o->transform().SetPosition(pos);
    o->transform().SetEulerAngles(eulerDeg);
    return o->AddComponent<Camera>();
  }

  MeshRenderer* AddMesh(std::shared_ptr<Mesh> mesh, const Vec3& pos, const Color& color,
                        const char* name = "Mesh") {
    Object* o = CreateObject(name);
    o->transform().SetPosition(pos);
    o->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
    auto* r = o->AddComponent<MeshRenderer>();
    // A new material per call keeps one object's colour from changing another's, even when several
    // share a mesh.
    auto m = std::make_shared<Material>();
    m->color = color;
    r->SetSharedMaterial(m);
    return r;
  }

  Light* AddLight(LightType type, const Vec3& pos, const Vec3& eulerDeg, const Color& c, float intensity) {
    Object* o = CreateObject("Light");
    o->transform().SetPosition(pos);
    o->transform().SetEulerAngles(eulerDeg);
    Light* l = o->AddComponent<Light>();
    l->type = type;
    l->color = c;
    l->intensity = intensity;
    return l;
  }

  struct Pixels {
    // Four bytes per pixel, top row first, so At flips y: at 160 x 120, pixel (0, 0) starts at
    // byte 119 * 160 * 4 = 76160.
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    /// Pixel at (x, y) with y from the bottom, as screen coordinates are.
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(h - 1 - y) * w + x) * 4]; }
    int Lum(int x, int y) const {
      const uint8_t* p = At(x, y);
      // Plain unweighted sum without alpha, from 0 to 765.
      return p[0] + p[1] + p[2];
    }
  };

  Pixels Frame(RenderSystem& rs) {
    engine->RunFrame(0.02f);
    Pixels p;
    rs.ReadPixels(p.rgba, p.w, p.h);
    return p;
  }
};

}  // namespace wf::test
