// OpenGL 3.3 core / ES 3.0 backend: forward lighting with a sun shadow map, per-object lists
// of point and spot lights, sky, fog, tone mapping; sprites and ribbons for particles and
// trails. GPU copies of meshes and textures are keyed by their ids and re-uploaded when
// their version changes; copies unused for a while are released.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/geometry/mesh.h"
#include "platform/log/log.h"
#include "platform/render/draw_batching.h"
#include "platform/render/gl_api.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/gl_texture.h"
#include "platform/render/material.h"
#include "platform/render/render_backend.h"
#include "platform/render/texture.h"
#include "platform/render/tone_curve.h"
#include "platform/render/view_culling.h"

namespace wf {

namespace gl {
namespace {
// Shared by the free functions below and set by GlBackend::Init. Until a backend has been
// initialised they describe desktop GL.
bool g_gles = false;
std::string g_prelude = glsl::Prelude(false);
void Formats(PixelFormat f, GLint& internal, GLenum& format) {
  internal = f == PixelFormat::R8 ? GL_R8 : GL_RGBA8;
  format = f == PixelFormat::R8 ? GL_RED : GL_RGBA;
}
}  // namespace

// Creates a texture when `tex` is 0, otherwise gives the existing one new storage under the same
// name; returns 0 if GL hands out no name. It leaves the active unit with no 2D texture bound,
// without telling the backend's binding cache.
uint32_t UploadTexture(uint32_t tex, int w, int h, PixelFormat f, const void* pixels) {
  GLuint t = tex;
  if (!t) glGenTextures(1, &t);
  if (!t) return 0;
  GLint internal;
  GLenum format;
  Formats(f, internal, format);
  glBindTexture(GL_TEXTURE_2D, t);
  // Rows are tightly packed. With GL's default alignment of 4, a 5-pixel R8 row would be read as 8
  // bytes and the image would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
  // No mipmaps are made here, and GL's default minifying filter needs them: without this line the
  // texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  return t;
}

// Replaces a rectangle of a texture that already has storage. The rectangle must lie inside it,
// and `f` must be the format it was created with.
void UpdateTexture(uint32_t tex, int x, int y, int w, int h, PixelFormat f, const void* pixels) {
  GLint internal;
  GLenum format;
  Formats(f, internal, format);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, format, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void DeleteTexture(uint32_t tex) {
  GLuint t = tex;
  if (t) glDeleteTextures(1, &t);
}

bool IsGles() { return g_gles; }
// The pointer is into g_prelude, so it holds only until the next Init assigns that string again.
const char* ShaderPrelude() { return g_prelude.c_str(); }
}  // namespace gl

namespace {

// Sizes the arrays in SetLights and caps the per-object light limit in DrawView; the shaders'
// light arrays must hold at least as many.
constexpr int kMaxLights = 32;
constexpr int kReleaseAfterFrames = 240;
// Per copy of an instanced draw: the model matrix (4 columns), the normal matrix (3
// columns), base colour and emission. Attribute locations 4..12 in the shaders.
constexpr int kInstanceFloats = 16 + 9 + 4 + 3;
constexpr GLuint kInstanceAttrib = 4;

// Colours are authored in sRGB, while lighting sums need linear values.
Vec3 Lin(const Color& c) { return LinearFromSrgb(c); }

// Returns 0 after logging the compiler's message, cut to the buffer's size; on success the caller
// owns the shader.
GLuint Compile(GLenum type, const std::string& src, const char* name) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[4096];
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    log::Error("[Render] shader {0} failed: {1}", name, buf);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// A linked program with its uniform locations cached by name. The glUniform calls write to the
// program in use, so UseProgram has to come before setting anything through U().
struct Program {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> loc;
  GLint U(const char* n) {
    auto it = loc.find(n);
    if (it != loc.end()) return it->second;
    const GLint l = glGetUniformLocation(id, n);
    // A name the linker dropped is cached as -1 too, which glUniform ignores. Callers can
    // therefore set uniforms that only some variants of a shader have.
    loc.emplace(n, l);
    return l;
  }
};

bool Link(Program& p, const std::string& prelude, const char* vs, const char* fs, const char* defines,
          const char* name) {
  // GLSL accepts a #version line only ahead of other code, so the prelude leads and the variant's
  // defines come after it.
  const std::string head = prelude + defines;
  GLuint v = Compile(GL_VERTEX_SHADER, head + vs, name);
  GLuint f = Compile(GL_FRAGMENT_SHADER, head + fs, name);
  if (!v || !f) return false;
  p.id = glCreateProgram();
  glAttachShader(p.id, v);
  glAttachShader(p.id, f);
  glLinkProgram(p.id);
  // An attached shader is only marked here; GL frees it when the program goes.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[4096];
    glGetProgramInfoLog(p.id, sizeof buf, nullptr, buf);
    log::Error("[Render] program {0} failed to link: {1}", name, buf);
    return false;
  }
  return true;
}

// The GPU copy of one mesh: a single vertex and index buffer for all submeshes, with `ranges`
// telling where each submesh's indices lie. `version` is the mesh version last uploaded and
// `lastUsed` the frame that last asked for it.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  uint64_t version = 0;
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // first index, count per submesh
  int lastUsed = 0;
};

struct GpuTexture {
  GLuint id = 0;
  uint64_t version = 0;
  int lastUsed = 0;
};

// Draws a frame as BeginFrame, then DrawView for each view, then DrawOverlay. A view renders its
// own shadow map first, then solids, sky, blended meshes and sprites, all into the default
// framebuffer. Meshes and textures are uploaded on first use by Upload and TextureFor. The GL
// context must be current for every call, the destructor included, and code that binds programs,
// vertex arrays or textures directly must keep the binding cache in step.
class GlBackend final : public RenderBackend {
 public:
  explicit GlBackend(bool gles) : gles_(gles) {}
  // Also runs after an Init that failed halfway: names not yet created are 0, which the glDelete
  // calls for buffers, textures and vertex arrays ignore.
  ~GlBackend() override {
    for (auto& [id, m] : meshes_) Free(m);
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
    GLuint texs[] = {white_, shadowTex_};
    glDeleteTextures(2, texs);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteVertexArrays(1, &spriteVao_);
    glDeleteBuffers(1, &spriteVbo_);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteBuffers(1, &shadowInstanceVbo_);
    for (Program* p : {&lit_, &terrain_, &depth_, &sky_, &sprite_})
      if (p->id) glDeleteProgram(p->id);
  }

  std::string Describe() const override {
    auto text = [](GLenum name) {
      const auto* s = reinterpret_cast<const char*>(glGetString(name));
      return std::string(s ? s : "?");
    };
    return text(GL_RENDERER) + " (" + text(GL_VERSION) + ")";
  }

  bool Init() {
    gl::g_gles = gles_;
    gl::g_prelude = glsl::Prelude(gles_);
    const std::string pre = gl::g_prelude;
    // Stops at the first program that fails. Terrain compiles the same sources as the lit program
    // with TERRAIN defined, so a change to those sources affects both.
    if (!Link(lit_, pre, glsl::kLitVertex, glsl::kLitFragment, "", "lit") ||
        !Link(terrain_, pre, glsl::kLitVertex, glsl::kLitFragment, "#define TERRAIN 1\n", "terrain") ||
        !Link(depth_, pre, glsl::kDepthVertex, glsl::kDepthFragment, "", "depth") ||
        !Link(sky_, pre, glsl::kSkyVertex, glsl::kSkyFragment, "", "sky") ||
        !Link(sprite_, pre, glsl::kSpriteVertex, glsl::kSpriteFragment, "", "sprite"))
      return false;
    const uint8_t white[4] = {255, 255, 255, 255};
    white_ = gl::UploadTexture(0, 1, 1, gl::PixelFormat::RGBA8, white);
    // The lit shaders' shadow sampler has a depth texture from the start, so that it sees no
    // other kind (or none) before the first shadow map or with shadows off.
    EnsureShadowTarget(1);
    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &spriteVao_);
    glGenBuffers(1, &spriteVbo_);
    glGenBuffers(1, &instanceVbo_);
    glGenBuffers(1, &shadowInstanceVbo_);
    // The vertex array remembers which buffer its attributes read, so DrawSprites can refill
    // spriteVbo_ without describing the layout again.
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    const GLsizei stride = sizeof(SpriteVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(SpriteVertex, position));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(SpriteVertex, uv));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(SpriteVertex, color));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
  }

  void BeginFrame(int w, int h) override {
    // Advances the clock that the lastUsed stamps are measured against, so it must come before
    // ReleaseUnused.
    ++frame_;
    width_ = w;
    height_ = h;
    stats = RenderStats{};
    ReleaseUnused();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    // A clear obeys the scissor box and the write masks. Whatever the last frame left behind is
    // reset first, or part of the buffer would keep its old contents.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    shadowReady_ = false;
    // ReleaseUnused may have deleted a texture or vertex array the cache still names, and GL can
    // give the same name to a new object.
    ForgetBindings();
  }

  // Draws one camera's picture into its rectangle of the default framebuffer. It sets up the
  // depth, cull and blend state itself, because the shadow pass, the overlay and earlier views all
  // leave their own behind.
  void DrawView(const FrameData& f, const ViewData& v) override {
    ++stats.camerasDrawn;
    const bool shadows = f.hasSun && f.sun.shadows && f.quality.shadowResolution > 0;
    // Comes before the view's state is set, since it switches framebuffer, viewport and polygon
    // offset. The map is fitted to this view, so each view with shadows renders it anew.
    if (shadows) RenderShadowMap(f, v);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(v.x, v.y, v.width, v.height);
    glEnable(GL_SCISSOR_TEST);
    // The viewport does not limit glClear; the scissor box does. Without it, clearing one view
    // would wipe the others in the window.
    glScissor(v.x, v.y, v.width, v.height);
    glDepthMask(GL_TRUE);
    if (v.clear == 1) {
      // A clear bypasses the shaders, so exposure and tone curve are applied here to make the
      // background match what is drawn over it.
      const Vec3 bg = ToneMapToSrgb(Lin(v.background), f.env.exposure);
      glClearColor(bg.x, bg.y, bg.z, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (v.clear == 0 || v.clear == 2) {
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);

    const Mat4 vp = v.proj * v.view;
    // Opaque first (equal meshes and shading drawn together as instanced batches), then
    // transparent meshes back to front (only neighbours batched), then sprites.
    std::vector<uint32_t> opaque, transparent;
    for (uint32_t i : v.visibleItems) {
      const DrawItem& d = f.items[i];
      if (!d.mesh) continue;
      if (d.material && d.material->blend != BlendMode::Opaque)
        transparent.push_back(i);
      else
        opaque.push_back(i);
    }
    auto dist = [&](uint32_t i) { return (f.items[i].bounds.center - v.position).SqrMagnitude(); };
    // A stable sort keeps panes at equal distance in their incoming order, so they don't swap from
    // frame to frame.
    std::stable_sort(transparent.begin(), transparent.end(),
                     [&](uint32_t a, uint32_t b) { return dist(a) > dist(b); });
    // Far panes of one look (a distant car's windows) may trade places to share draws.
    std::vector<bool> far(transparent.size());
    // far[k] describes transparent[k] as sorted, so this has to come after the sort and before
    // GroupFarBlended changes the order.
    for (size_t k = 0; k < transparent.size(); ++k)
      far[k] = ProjectedRadiusPx(f.items[transparent[k]].bounds, v.position, v.fov, v.height) <
               FarMeshRadiusPx(f.quality.lodBias);
    GroupFarBlended(f, transparent, far);
    // Keeps each batch's list within the arrays of SetLights whatever the quality setting says.
    const int lightLimit = std::clamp(f.quality.maxLightsPerObject, 0, kMaxLights);
    const BatchPlan solid = PlanBatches(f, opaque, lightLimit, false);
    const BatchPlan blended = PlanBatches(f, transparent, lightLimit, true);
    // One upload of every copy's data for the view; each batch reads its own slice.
    instanceData_.clear();
    AppendInstances(f, solid);
    // Counts the solid copies ahead of the blended ones. With 40 solid copies, a blended batch
    // whose first is 3 reads from copy 43.
    const size_t blendedBase = instanceData_.size() / kInstanceFloats;
    AppendInstances(f, blended);
    UploadInstances(instanceVbo_, instanceData_);
    // The shared uniforms depend on the camera, so each view has to set them again in every
    // program it uses.
    commonSet_.clear();

    for (const DrawBatch& b : solid.batches) DrawLit(f, v, vp, solid, b, 0, shadows);
    // Comes after the solids, so the depth test can reject sky pixels they cover, and before the
    // blended items, which need the sky behind them.
    if (v.clear == 0) DrawSky(f, v, vp);
    glEnable(GL_BLEND);
    // Blended surfaces are still tested against the solids' depth but write none, so a pane does
    // not hide what is drawn after it.
    glDepthMask(GL_FALSE);
    for (const DrawBatch& b : blended.batches) {
      const DrawItem& d = f.items[blended.order[b.first]];
      if (d.material->blend == BlendMode::Additive)
        glBlendFunc(GL_ONE, GL_ONE);
      else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      DrawLit(f, v, vp, blended, b, blendedBase, shadows);
    }
    DrawSprites(f, v, vp);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
  }

  // Hands the whole window to the interface's drawer with depth test, culling and scissor off and
  // alpha blending on.
  void DrawOverlay(OverlayDrawer* drawer, int w, int h) override {
    if (!drawer) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // These calls go around the binding cache, and the drawer may bind anything it likes;
    // ForgetBindings below covers both.
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    drawer->DrawOverlay(w, h);
    glDepthMask(GL_TRUE);
    ForgetBindings();
  }

  // Reads the last frame's size from the default framebuffer into tightly packed RGBA, top row
  // first, with alpha forced to opaque.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) override {
    w = width_;
    h = height_;
    rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    std::vector<uint8_t> tmp(rgba.size());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, tmp.data());
    const size_t row = static_cast<size_t>(w) * 4;
    // GL delivers the bottom row first, so rows are copied in reverse: in a 100-row image, row 0
    // comes from row 99.
    for (int y = 0; y < h; ++y) std::memcpy(&rgba[y * row], &tmp[(h - 1 - y) * row], row);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return glGetError() == GL_NO_ERROR;
  }

  void EndFrame() override {}

 private:
  // Every program, texture and vertex array bind of the draws goes through these, so the
  // frame's state changes are counted in one place.
  // A bind that would change nothing is skipped.
  void UseProgram(GLuint id) {
    // The program must already be linked, and glUseProgram must not be called elsewhere without
    // ForgetBindings, or this test would skip a bind that is needed.
    if (boundProgram_ == id) return;
    glUseProgram(id);
    boundProgram_ = id;
    ++stats.programBinds;
  }
  void BindVertexArray(GLuint id) {
    if (boundVao_ == id) return;
    glBindVertexArray(id);
    boundVao_ = id;
    ++stats.vertexArrayBinds;
  }
  void BindTexture(int unit, GLuint id) {
    if (boundTextures_[unit] == id) return;
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, id);
    boundTextures_[unit] = id;
    ++stats.textureBinds;
  }
  // After GL calls that bind behind the cache's back (uploads, the interface's drawing).
  void ForgetBindings() {
    // A value GL is not expected to hand out as a name, so the next bind of anything goes through.
    // Zero would not do: it stands for "nothing bound", and BindVertexArray(0) would then be
    // skipped.
    boundProgram_ = 0xffffffffu;
    boundVao_ = 0xffffffffu;
    for (GLuint& t : boundTextures_) t = 0xffffffffu;
  }

  // Adds one copy of kInstanceFloats values per item in the plan's order, so that a batch's
  // `first` is also its copy's index here. The order of the values must match the widths in
  // PointInstances.
  void AppendInstances(const FrameData& f, const BatchPlan& plan) {
    for (uint32_t i : plan.order) {
      const DrawItem& d = f.items[i];
      const ItemSurface s = SurfaceOf(d);
      // The inverse transpose keeps normals perpendicular to their surface under uneven scale: a
      // model stretched by 2 along x needs its normals' x halved. Only the upper 3x3 is sent,
      // which is why elements 3, 7 and 11 are skipped below.
      const Mat4 nm = d.model.Inverse().Transposed();
      const Vec3 em = Lin(s.emission);
      const float copy[kInstanceFloats] = {
          d.model.m[0],  d.model.m[1],  d.model.m[2],  d.model.m[3],  d.model.m[4],  d.model.m[5],
          d.model.m[6],  d.model.m[7],  d.model.m[8],  d.model.m[9],  d.model.m[10], d.model.m[11],
          d.model.m[12], d.model.m[13], d.model.m[14], d.model.m[15], nm.m[0],       nm.m[1],
          nm.m[2],       nm.m[4],       nm.m[5],       nm.m[6],       nm.m[8],       nm.m[9],
          nm.m[10],      s.base.r,      s.base.g,      s.base.b,      s.base.a,      em.x,
          em.y,          em.z};
      instanceData_.insert(instanceData_.end(), copy, copy + kInstanceFloats);
    }
  }

  void UploadInstances(GLuint vbo, const std::vector<float>& data) {
    if (data.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Replaces the whole buffer, so the driver can give new storage and need not wait for draws
    // that still read the old.
    glBufferData(GL_ARRAY_BUFFER, data.size() * sizeof(float), data.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }

  // Points the bound mesh's instance attributes at copy `first` of `vbo`.
  void PointInstances(GLuint vbo, size_t first) {
    // The attribute pointers are stored in the bound vertex array, so the mesh's must be bound
    // first. Neither ES 3.0 nor GL 3.3 can start an instanced draw at a given copy, so the
    // pointers are moved for each batch.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const GLsizei stride = kInstanceFloats * sizeof(float);
    const size_t base = first * kInstanceFloats * sizeof(float);
    // Four matrix columns, three normal columns, base colour, emission. The widths add up to 32
    // floats, a stride of 128 bytes; copy 10 starts at byte 1280 and its base colour 100 bytes
    // further on.
    const int widths[9] = {4, 4, 4, 4, 3, 3, 3, 4, 3};
    size_t offset = 0;
    for (int a = 0; a < 9; ++a) {
      glVertexAttribPointer(kInstanceAttrib + a, widths[a], GL_FLOAT, GL_FALSE, stride,
                            (void*)(base + offset));
      offset += widths[a] * sizeof(float);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }

  void Free(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }

  // Runs once at the start of a frame, while no draw holds a pointer into the maps. A copy last
  // used in frame 10 goes in frame 251, the first to be more than 240 later; the next use uploads
  // it again.
  void ReleaseUnused() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
      if (frame_ - it->second.lastUsed > kReleaseAfterFrames) {
        Free(it->second);
        it = meshes_.erase(it);
      } else
        ++it;
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
      if (frame_ - it->second.lastUsed > kReleaseAfterFrames) {
        glDeleteTextures(1, &it->second.id);
        it = textures_.erase(it);
      } else
        ++it;
    }
  }

  // Returns the mesh's GPU copy, uploading it when it is new or its version has changed, or null
  // when the mesh does not validate. The pointer stays good for the rest of the frame: adding
  // entries to the map does not move existing ones, and only ReleaseUnused erases them.
  GpuMesh* Upload(const Mesh& mesh) {
    GpuMesh& g = meshes_[mesh.Id()];
    g.lastUsed = frame_;
    if (g.vao && g.version == mesh.Version()) return &g;
    if (!mesh.Validate()) return nullptr;
    ++stats.meshUploads;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
    }
    const auto& p = mesh.Vertices();
    const auto& n = mesh.Normals();
    const auto& uv = mesh.UV();
    const auto& c = mesh.Colors();
    // Twelve floats per vertex, 48 bytes: position, normal, texture coordinates, colour. Missing
    // streams are filled in with an up normal, zero coordinates and white, so one layout serves
    // every mesh.
    std::vector<float> data(p.size() * 12);
    for (size_t i = 0; i < p.size(); ++i) {
      float* d = &data[i * 12];
      d[0] = p[i].x;
      d[1] = p[i].y;
      d[2] = p[i].z;
      const Vec3 nn = n.empty() ? Vec3::Up() : n[i];
      d[3] = nn.x;
      d[4] = nn.y;
      d[5] = nn.z;
      const Vec2 t = uv.empty() ? Vec2{} : uv[i];
      d[6] = t.x;
      d[7] = t.y;
      const Color cc = c.empty() ? Color::White() : c[i];
      d[8] = cc.r;
      d[9] = cc.g;
      d[10] = cc.b;
      d[11] = cc.a;
    }
    std::vector<uint32_t> idx;
    g.ranges.clear();
    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
      const auto& sub = mesh.Indices(s);
      // Submeshes share one index buffer. With 36 indices and then 12, the ranges are {0, 36} and
      // {36, 12}, and the second draw starts at byte 144.
      g.ranges.push_back({static_cast<uint32_t>(idx.size()), static_cast<uint32_t>(sub.size())});
      idx.insert(idx.end(), sub.begin(), sub.end());
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, data.size() * sizeof(float), data.data(), GL_DYNAMIC_DRAW);
    // The index buffer binding belongs to the vertex array, so it must be made while g.vao is
    // bound and must not be undone before that is released.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * 4, idx.data(), GL_DYNAMIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, (void*)(8 * sizeof(float)));
    // Advances once per copy rather than per vertex. Their pointers are not set here, so
    // PointInstances must run before any draw with this vertex array.
    for (GLuint a = kInstanceAttrib; a < kInstanceAttrib + 9; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    // The binds above bypassed BindVertexArray; this keeps the cache true without forgetting the
    // program and textures.
    boundVao_ = 0;
    g.version = mesh.Version();
    return &g;
  }

  // Returns the GL name for a texture, uploading it when new or changed. No texture, or one
  // without pixels, gives the white pixel, which is not in textures_ and so is never released. An
  // upload binds on whichever unit is active, so ask for every texture of a draw before binding
  // any.
  GLuint TextureFor(const Texture* t) {
    if (!t || t->Pixels().empty()) return white_;
    GpuTexture& g = textures_[t->Id()];
    g.lastUsed = frame_;
    if (g.id && g.version == t->Version()) return g.id;
    ++stats.textureUploads;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t->Pixels().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glGenerateMipmap(GL_TEXTURE_2D);
    // Only the cache is cleared: GL still has this texture bound, so the parameters below reach
    // it.
    ForgetBindings();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    g.version = t->Version();
    return g.id;
  }

  // Makes the depth texture and its framebuffer, or resizes the texture under its old name.
  // Nothing is done when the size is unchanged, so calling it for each view is cheap.
  void EnsureShadowTarget(int size) {
    if (shadowTex_ && shadowSize_ == size) return;
    if (!shadowTex_) glGenTextures(1, &shadowTex_);
    if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
    shadowSize_ = size;
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a lookup returns how much of the sample passes the depth test instead of
    // a depth. ES 3.0 also needs it to allow linear filtering on a depth texture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    const GLenum none = GL_NONE;
    // The framebuffer has no colour attachment, so drawing to and reading from colour are turned
    // off.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      log::Error("[Render] shadow framebuffer incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The depth texture went onto whichever unit was active: a colour sampler there would
    // read it (a browser drops that draw) if the cache still named the texture it had.
    ForgetBindings();
  }

  // Renders the sun's depth map for one view and leaves behind the matrix, texel size and depth
  // scale that DrawLit passes to the shaders. It changes framebuffer, viewport and cull state,
  // which DrawView sets again afterwards.
  void RenderShadowMap(const FrameData& f, const ViewData& v) {
    const int size = std::clamp(f.quality.shadowResolution, 256, 8192);
    EnsureShadowTarget(size);
    // Fit a sphere around the view frustum slice up to the shadow distance, then snap the
    // light's view to whole texels so shadows do not shimmer as the camera moves.
    const float dist = std::min(f.quality.shadowDistance, v.farClip);
    // The field of view is the full vertical angle in degrees; the horizontal extent follows from
    // the aspect ratio.
    const float tanY = std::tan(v.fov * kDeg2Rad * 0.5f), tanX = tanY * v.aspect;
    const float mid = dist * 0.5f;
    // The sphere is centred halfway along the slice, so its farthest points are the four far
    // corners. At 60 degrees, aspect 16:9 and 100 units they lie about 127.9 away.
    const Vec3 center = v.position + v.forward * mid;
    const float cornerSq =
        (dist * tanX) * (dist * tanX) + (dist * tanY) * (dist * tanY) + (dist - mid) * (dist - mid);
    // Rounded up so that small float differences between frames do not change the texel size,
    // which would undo the snapping. The 127.9 above becomes 128, and a 2048 map then has texels
    // of 256 / 2048 = 0.125 units.
    const float radius = std::ceil(std::sqrt(cornerSq));
    const Vec3 dir = f.sun.direction.Normalized();
    // Within about 8 degrees of vertical, the up vector is nearly parallel to the light and gives
    // no steady orientation, so forward takes its place.
    const Quat rot = Quat::LookRotation(dir, std::fabs(dir.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
    // Placed at the world origin, not at the camera: the texel grid then stays fixed in the world,
    // which the snapping below relies on.
    Mat4 lightView = Mat4::View(Vec3{}, rot);
    Vec3 c = lightView.MultiplyPoint3x4(center);
    const float texel = 2 * radius / size;
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    // The extra 200 units lie on the near side, towards the light, so a caster that touches the
    // sphere but sticks out of it is not clipped. With radius 128 the range is 456.
    const float depthRange = radius * 2 + 200.0f;
    const Mat4 proj = Mat4::Ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius,
                                  c.z - radius - 200.0f, c.z - radius - 200.0f + depthRange);
    shadowVP_ = proj * lightView;
    shadowTexel_ = 1.0f / size;
    shadowTexelWorld_ = texel;
    // The ortho projection maps depthRange metres onto the depth texture's 0..1.
    shadowDepthPerMetre_ = 1.0f / depthRange;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, size, size);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths slightly away from the light, more on slopes, so that lit surfaces do
    // not shadow themselves.
    glPolygonOffset(1.0f, 1.0f);
    UseProgram(depth_.id);
    glUniformMatrix4fv(depth_.U("uViewProj"), 1, GL_FALSE, shadowVP_.m);
    // Casters: inside the shadow map's reach, big enough to darken a texel, and with a shadow
    // that can fall into the view's slice up to the shadow distance (a car behind the camera
    // casts away from it).
    VisibilityPlane planes[6];
    FrustumPlanes(v.proj * v.view, planes);
    // Replaces the sixth plane with one at the shadow distance. Its value is `dist` minus a
    // point's depth along the view, so it is positive nearer than that and negative beyond.
    planes[5] = {v.forward * -1.0f, Vec3::Dot(v.forward, v.position) + dist};
    const float minRadius = texel * 0.5f;
    std::vector<uint32_t> casters;
    for (uint32_t i = 0; i < f.items.size(); ++i) {
      const DrawItem& d = f.items[i];
      if (!d.castShadows || !d.mesh) continue;
      if (d.material && (d.material->blend != BlendMode::Opaque || !d.material->castShadows)) continue;
      const float r = d.bounds.extents.Magnitude();
      // Compares bounding spheres by squared distance: with radius 128 and an item of radius 2,
      // centres more than 130 apart are skipped.
      if ((d.bounds.center - center).SqrMagnitude() > (radius + r) * (radius + r)) continue;
      if (r < minRadius) continue;
      if (!ShadowReachesPlanes(d.bounds, dir, depthRange, planes, 6)) continue;
      casters.push_back(i);
    }
    const BatchPlan plan = PlanShadowBatches(f, casters);
    shadowData_.clear();
    for (uint32_t i : plan.order) {
      const float* m = f.items[i].model.m;
      shadowData_.insert(shadowData_.end(), m, m + 16);
      // The depth pass fills only the matrix. The rest is zero padding that keeps the stride of
      // the lit copies, so PointInstances and the meshes' vertex arrays serve both passes.
      shadowData_.resize(shadowData_.size() + (kInstanceFloats - 16), 0.0f);
    }
    UploadInstances(shadowInstanceVbo_, shadowData_);
    for (const DrawBatch& b : plan.batches) {
      const DrawItem& d = f.items[plan.order[b.first]];
      GpuMesh* g = Upload(*ShadowMeshOf(d));
      // A slot the shadow shape leaves empty casts nothing of its own.
      if (!g || d.submesh < 0 || d.submesh >= static_cast<int>(g->ranges.size()) ||
          g->ranges[d.submesh].second == 0)
        continue;
      if (d.material && d.material->doubleSided)
        glDisable(GL_CULL_FACE);
      else
        glEnable(GL_CULL_FACE);
      BindVertexArray(g->vao);
      PointInstances(shadowInstanceVbo_, b.first);
      const auto r = g->ranges[d.submesh];
      // The last argument but one is a byte offset into the bound index buffer, passed as a
      // pointer: first index times 4 bytes.
      glDrawElementsInstanced(GL_TRIANGLES, r.second, GL_UNSIGNED_INT, (void*)(uintptr_t)(r.first * 4),
                              b.count);
      ++stats.shadowDrawCalls;
      stats.shadowTriangles += static_cast<int>(r.second / 3 * b.count);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Leaves no mesh's vertex array bound, so a later index buffer bind cannot change that mesh.
    BindVertexArray(0);
    shadowReady_ = true;
  }

  // Sets the sky, fog, camera, exposure and sun values for the program, which must already be in
  // use.
  void SetCommon(Program& p, const FrameData& f, const ViewData& v) {
    const float amb = f.env.ambientIntensity;
    const Vec3 top = Lin(f.env.skyTop) * amb, hor = Lin(f.env.skyHorizon) * amb, gr = Lin(f.env.ground) * amb;
    glUniform3f(p.U("uSkyTop"), top.x, top.y, top.z);
    glUniform3f(p.U("uSkyHorizon"), hor.x, hor.y, hor.z);
    glUniform3f(p.U("uGround"), gr.x, gr.y, gr.z);
    const Vec3 fog = Lin(f.env.fogColor);
    glUniform4f(p.U("uFog"), fog.x, fog.y, fog.z, f.env.fogDensity);
    glUniform3f(p.U("uCamPos"), v.position.x, v.position.y, v.position.z);
    glUniform1f(p.U("uExposure"), f.env.exposure);
    Vec3 sd = f.hasSun ? f.sun.direction.Normalized() : f.env.sunDirection.Normalized();
    // Without a sun the surfaces get no sunlight at all; the environment's own sun colour shows
    // only in DrawSky.
    Vec3 sc = f.hasSun ? Lin(f.sun.color) * f.sun.intensity : Vec3{};
    glUniform3f(p.U("uSunDir"), sd.x, sd.y, sd.z);
    glUniform3f(p.U("uSunColor"), sc.x, sc.y, sc.z);
  }

  // One batch of a plan: the first copy's mesh and shading, every copy's own transform and
  // colours from the instance buffer (its copies start at `base` + the batch's first).
  void DrawLit(const FrameData& f, const ViewData& v, const Mat4& vp, const BatchPlan& plan,
               const DrawBatch& b, size_t base, bool shadows) {
    const DrawItem& d = f.items[plan.order[b.first]];
    GpuMesh* g = Upload(*d.mesh);
    if (!g || d.submesh < 0 || d.submesh >= static_cast<int>(g->ranges.size()) ||
        g->ranges[d.submesh].second == 0)
      return;
    Program& p = d.terrain ? terrain_ : lit_;
    UseProgram(p.id);
    // insert() reports true only the first time the program is seen in this view; later batches
    // find the values already set.
    if (commonSet_.insert(p.id).second) {
      // What every draw of the view shares, once per program.
      SetCommon(p, f, v);
      glUniformMatrix4fv(p.U("uViewProj"), 1, GL_FALSE, vp.m);
      glUniformMatrix4fv(p.U("uShadowVP"), 1, GL_FALSE, shadowVP_.m);
      glUniform2f(p.U("uShadowBias"), shadowTexelWorld_, shadowDepthPerMetre_);
      glUniform1i(p.U("uTex"), 0);
      glUniform1i(p.U("uShadowMap"), 1);
    }
    // Mirrored transforms flip the winding.
    glFrontFace(Mirrored(d.model) ? GL_CCW : GL_CW);

    // Stands in for items without a material; SurfaceOf is still asked for the item's colour and
    // metallic values.
    static const Material kDefault;
    const Material& m = d.material ? *d.material : kDefault;
    const ItemSurface s = SurfaceOf(d);
    glUniform2f(p.U("uSurface"), mathf::Clamp01(s.metallic), mathf::Clamp01(s.smoothness));
    glUniform1i(p.U("uUnlit"), m.unlit ? 1 : 0);
    glUniform4f(p.U("uTiling"), m.tiling.x, m.tiling.y, m.offset.x, m.offset.y);
    if (m.doubleSided)
      glDisable(GL_CULL_FACE);
    else
      glEnable(GL_CULL_FACE);

    // Uploads first: a texture uploaded binds itself on the active unit, which would take the
    // place of one bound before it (the shadow map under a colour texture: a browser then
    // drops the draw).
    const GLuint mainTex = TextureFor(m.mainTexture.get());
    GLuint splat = 0, layers[4] = {};
    if (d.terrain) {
      splat = TextureFor(d.terrain->control);
      for (int i = 0; i < 4; ++i) layers[i] = TextureFor(d.terrain->layers[i]);
    }
    BindTexture(0, mainTex);
    BindTexture(1, shadowTex_);
    // shadowReady_ is cleared by BeginFrame, so a map left from an earlier frame is never sampled.
    // The depth texture is bound either way, to give the sampler a valid one.
    const bool useShadow = shadows && shadowReady_ && d.receiveShadows;
    glUniform4f(p.U("uShadow"), useShadow ? 1.0f : 0.0f, shadowTexel_,
                float(std::clamp(f.quality.pcfRadius, 0, 2)), 1.0f);
    if (d.terrain) {
      BindTexture(2, splat);
      glUniform1i(p.U("uSplat"), 2);
      const char* names[4] = {"uLayer0", "uLayer1", "uLayer2", "uLayer3"};
      for (int i = 0; i < 4; ++i) {
        BindTexture(3 + i, layers[i]);
        glUniform1i(p.U(names[i]), 3 + i);
      }
      const Vec2* t = d.terrain->layerTiling;
      glUniform4f(p.U("uLayerTiling0"), t[0].x, t[0].y, t[1].x, t[1].y);
      glUniform4f(p.U("uLayerTiling1"), t[2].x, t[2].y, t[3].x, t[3].y);
      // Splat control maps must not repeat or blur across the border.
      glActiveTexture(GL_TEXTURE2);
      // TextureFor sets repeat at each upload, so the clamp is applied again on every terrain
      // draw. The unit is chosen just above because binding the layers can leave a later one
      // active.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    SetLights(p, f, b.lights);

    BindVertexArray(g->vao);
    PointInstances(instanceVbo_, base + b.first);
    const auto r = g->ranges[d.submesh];
    glDrawElementsInstanced(GL_TRIANGLES, r.second, GL_UNSIGNED_INT, (void*)(uintptr_t)(r.first * 4),
                            b.count);
    ++stats.drawCalls;
    if (b.count > 1) {
      ++stats.instancedDraws;
      stats.instances += static_cast<int>(b.count);
    }
    stats.triangles += static_cast<int>(r.second / 3 * b.count);
  }

  // The batch's lights (every one reaches at least one of its copies).
  void SetLights(Program& p, const FrameData& f, const std::vector<int>& lights) {
    // Only the first n entries are filled and sent; the rest of the arrays stays uninitialised.
    const int n = std::min<int>(kMaxLights, static_cast<int>(lights.size()));
    float pos[kMaxLights * 4], col[kMaxLights * 4], dir[kMaxLights * 4];
    for (int k = 0; k < n; ++k) {
      const LightItem& l = f.lights[lights[k]];
      const Vec3 c = Lin(l.color) * l.intensity;
      pos[k * 4 + 0] = l.position.x;
      pos[k * 4 + 1] = l.position.y;
      pos[k * 4 + 2] = l.position.z;
      pos[k * 4 + 3] = std::max(l.range, 0.01f);
      // Cone limits are sent as cosines of half angles: 60 degrees gives an outer value of cos 30
      // = 0.866, and an inner ratio of 0.5 gives cos 15 = 0.966. A point light gets -2, below any
      // cosine, so every direction lies inside it. Capping the ratio at 0.99 keeps the two limits
      // apart.
      const float outer = l.type == LightType::Spot ? std::cos(l.spotAngle * 0.5f * kDeg2Rad) : -2.0f;
      const float inner =
          l.type == LightType::Spot
              ? std::cos(l.spotAngle * 0.5f * mathf::Clamp(l.innerSpotRatio, 0.0f, 0.99f) * kDeg2Rad)
              : 1.0f;
      col[k * 4 + 0] = c.x;
      col[k * 4 + 1] = c.y;
      col[k * 4 + 2] = c.z;
      col[k * 4 + 3] = outer;
      const Vec3 dd = l.direction.Normalized();
      dir[k * 4 + 0] = dd.x;
      dir[k * 4 + 1] = dd.y;
      dir[k * 4 + 2] = dd.z;
      dir[k * 4 + 3] = inner;
    }
    glUniform1i(p.U("uLightCount"), n);
    if (n > 0) {
      // The light arrays are addressed by their first element, and n vectors are written from
      // there. With no lights they keep old values, which the count of 0 marks as unused.
      glUniform4fv(p.U("uLightPos[0]"), n, pos);
      glUniform4fv(p.U("uLightColor[0]"), n, col);
      glUniform4fv(p.U("uLightDir[0]"), n, dir);
    }
  }

  void DrawSky(const FrameData& f, const ViewData& v, const Mat4& vp) {
    UseProgram(sky_.id);
    (void)vp;
    // The view's rotation only: the sky is infinitely far.
    Mat4 rotOnly = v.view;
    // Elements 12 to 14 hold the view's translation. With them at zero, the inverse turns screen
    // positions into directions, and the camera position sent below is zero to match.
    rotOnly.m[12] = rotOnly.m[13] = rotOnly.m[14] = 0;
    const Mat4 invRot = (v.proj * rotOnly).Inverse();
    glUniformMatrix4fv(sky_.U("uInvViewProj"), 1, GL_FALSE, invRot.m);
    // Not scaled by ambientIntensity, unlike in SetCommon: changing the ambient light leaves the
    // visible sky as it is.
    const Vec3 top = Lin(f.env.skyTop), hor = Lin(f.env.skyHorizon), gr = Lin(f.env.ground) * 0.5f;
    glUniform3f(sky_.U("uSkyTop"), top.x, top.y, top.z);
    glUniform3f(sky_.U("uSkyHorizon"), hor.x, hor.y, hor.z);
    glUniform3f(sky_.U("uGround"), gr.x, gr.y, gr.z);
    const Vec3 sd = f.hasSun ? f.sun.direction.Normalized() : f.env.sunDirection.Normalized();
    // A scene without a sun light still gets a sun colour here, at 0.3 of the environment's, even
    // though it lights no surface.
    const Vec3 sc = f.hasSun ? Lin(f.sun.color) * f.sun.intensity : Lin(f.env.sunColor) * 0.3f;
    glUniform3f(sky_.U("uSunDir"), sd.x, sd.y, sd.z);
    glUniform3f(sky_.U("uSunColor"), sc.x, sc.y, sc.z);
    glUniform2f(sky_.U("uSun"), std::max(0.05f, f.env.sunSize), f.env.stars ? 1.0f : 0.0f);
    const Vec3 fog = Lin(f.env.fogColor);
    glUniform4f(sky_.U("uFog"), fog.x, fog.y, fog.z, f.env.fogDensity);
    glUniform3f(sky_.U("uCamPos"), 0, 0, 0);
    glUniform1f(sky_.U("uExposure"), f.env.exposure);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    // The three vertices carry no attributes, but a core profile refuses to draw with no vertex
    // array bound.
    BindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    ++stats.drawCalls;
  }

  // Draws the view's particles and ribbons in batch order. It relies on DrawView having turned
  // blending on and depth writes off, and sets only the blend function itself.
  void DrawSprites(const FrameData& f, const ViewData& v, const Mat4& vp) {
    if (v.sprites.empty() || v.batches.empty()) return;
    UseProgram(sprite_.id);
    SetCommon(sprite_, f, v);
    glUniformMatrix4fv(sprite_.U("uViewProj"), 1, GL_FALSE, vp.m);
    BindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    glBufferData(GL_ARRAY_BUFFER, v.sprites.size() * sizeof(SpriteVertex), v.sprites.data(), GL_STREAM_DRAW);
    // Sprites have no meaningful back: a ribbon's winding depends on which way the trail runs.
    glDisable(GL_CULL_FACE);
    // Neighbouring batches of one blend and shape whose vertices follow each other draw as
    // one call: a draw keeps its triangles' order, so the picture is the same.
    for (size_t i = 0; i < v.batches.size();) {
      const SpriteBatch& b = v.batches[i];
      uint32_t count = b.count;
      size_t j = i + 1;
      for (; j < v.batches.size(); ++j) {
        const SpriteBatch& n = v.batches[j];
        // Extends the run only while the next batch starts where it ends: {first 0, count 60} and
        // {60, 120} become one draw of 180 vertices, and a third batch would have to start at 180.
        if (n.blend != b.blend || n.shape != b.shape || n.first != b.first + count) break;
        count += n.count;
      }
      i = j;
      if (count == 0) continue;
      if (b.blend == BlendMode::Additive)
        glBlendFunc(GL_ONE, GL_ONE);
      else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glUniform1i(sprite_.U("uShape"), static_cast<int>(b.shape));
      glUniform1i(sprite_.U("uAdditive"), b.blend == BlendMode::Additive ? 1 : 0);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(count));
      ++stats.drawCalls;
      stats.triangles += static_cast<int>(count / 3);
    }
    BindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnable(GL_CULL_FACE);
  }

  bool gles_;
  int frame_ = 0, width_ = 1, height_ = 1;
  Program lit_, terrain_, depth_, sky_, sprite_;
  GLuint white_ = 0, emptyVao_ = 0, spriteVao_ = 0, spriteVbo_ = 0;
  GLuint instanceVbo_ = 0, shadowInstanceVbo_ = 0;
  std::vector<float> instanceData_, shadowData_;
  // The bindings last made (the cache the Bind* helpers skip redundant calls with) and the
  // programs whose per-view uniforms are set.
  GLuint boundProgram_ = 0xffffffffu, boundVao_ = 0xffffffffu;
  // One entry per texture unit. Terrain uses the most, units 0 to 6: main texture, shadow map,
  // splat map and four layers.
  GLuint boundTextures_[8] = {};
  std::unordered_set<GLuint> commonSet_;
  GLuint shadowTex_ = 0, shadowFbo_ = 0;
  int shadowSize_ = 0;
  bool shadowReady_ = false;
  // Written by RenderShadowMap for the view being drawn; DrawLit sends it even with shadows off,
  // when uShadow tells the shader to ignore it.
  Mat4 shadowVP_;
  float shadowTexel_ = 1.0f / 2048;
  float shadowTexelWorld_ = 0.05f;      ///< one shadow-map texel, metres
  float shadowDepthPerMetre_ = 0.003f;  ///< the shadow map's depth units per metre
  // Keyed by the ids of the CPU objects, not their addresses, so a new mesh at a reused address is
  // not taken for the old one.
  std::unordered_map<uint64_t, GpuMesh> meshes_;
  std::unordered_map<uint64_t, GpuTexture> textures_;
};

}  // namespace

// Needs a current GL context of the matching kind. Returns null when a shader fails to build, with
// the reason in the log.
std::unique_ptr<RenderBackend> CreateGlBackend(bool gles) {
  auto b = std::make_unique<GlBackend>(gles);
  if (!b->Init()) return nullptr;
  return b;
}

}  // namespace wf
