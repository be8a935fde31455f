// GL side of the interface: one program, one streamed vertex buffer, the glyph atlas as a
// single-channel texture and sprite textures uploaded when their version changes. Shaders
// stay inside the GLSL ES 3.00 subset; the version line comes from the render module.
#include <cstddef>
#include <unordered_map>

#include "platform/log/log.h"
#include "platform/render/gl_api.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/texture.h"
#include "platform/render/window.h"
#include "platform/ui/ui_context.h"
#include "platform/ui/ui_system.h"

namespace wf {

namespace {

// Positions arrive in pixels with y up, as clip space has it, so no flip is needed: on a screen
// 800 pixels wide, x = 600 gives 600 / 800 * 2 - 1 = 0.5. The attribute locations must stay in
// step with the attr() calls in UiGlRenderer::Init.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aLocal;   // local x, y; half size x, y (pixels)
layout(location = 4) in vec4 aShape;   // radius, ring, shape, fill method
layout(location = 5) in vec4 aFill;    // amount, origin, clockwise, coverage texture
layout(location = 6) in vec2 aNorm;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vLocal;
out vec4 vShape;
out vec4 vFill;
out vec2 vNorm;
void main() {
  vUv = aUv;
  vColor = aColor;
  vLocal = aLocal;
  vShape = aShape;
  vFill = aFill;
  vNorm = aNorm;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Shape and fill rules match Image::CoversNormalized.
const char* const kUiFragment = R"(
uniform sampler2D uTex;
in vec2 vUv;
in vec4 vColor;
in vec4 vLocal;
in vec4 vShape;
in vec4 vFill;
in vec2 vNorm;
out vec4 fragColor;

float ShapeCoverage() {
  float shape = vShape.z;
  if (shape < -0.5) return 1.0;
  vec2 p = vLocal.xy;
  vec2 h = max(vLocal.zw, vec2(1e-4));
  float d;
  if (shape < 0.5) {
    vec2 q = abs(p) - h;
    d = max(q.x, q.y);
  } else if (shape < 1.5) {
    float r = clamp(vShape.x, 0.0, min(h.x, h.y));
    vec2 q = abs(p) - (h - r);
    d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
  } else {
    d = (length(p / h) - 1.0) * min(h.x, h.y);
    if (shape > 2.5) {
      vec2 hi = h - vShape.y;
      if (hi.x > 0.0 && hi.y > 0.0) d = max(d, (1.0 - length(p / hi)) * min(hi.x, hi.y));
    }
  }
  return clamp(0.5 - d, 0.0, 1.0);
}

float FillMask() {
  float method = vShape.w;
  float amount = vFill.x;
  float origin = vFill.y;
  if (method < -0.5) return 1.0;
  if (method < 0.5) return origin > 0.5 ? step(1.0 - amount, vNorm.x) : step(vNorm.x, amount);
  if (method < 1.5) return origin > 0.5 ? step(1.0 - amount, vNorm.y) : step(vNorm.y, amount);
  if (amount >= 1.0) return 1.0;
  if (amount <= 0.0) return 0.0;
  float start = origin < 0.5 ? -90.0 : (origin < 1.5 ? 0.0 : (origin < 2.5 ? 90.0 : 180.0));
  vec2 d = vNorm - 0.5;
  float angle = degrees(atan(d.y, d.x));
  float swept = vFill.z > 0.5 ? start - angle : angle - start;
  swept = mod(swept, 360.0);
  return swept <= amount * 360.0 ? 1.0 : 0.0;
}

void main() {
  vec4 t = texture(uTex, vUv);
  if (vFill.w > 0.5) t = vec4(1.0, 1.0, 1.0, t.r);
  vec4 c = vColor * t;
  c.a *= ShapeCoverage() * FillMask();
  if (c.a <= 0.0) discard;
  fragColor = c;
}
)";

// Returns 0 on failure, after logging the driver's message and deleting the shader object, so the
// caller has nothing to release for it.
GLuint Compile(GLenum type, const std::string& src) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  // A null length array makes GL read up to the terminating zero, which c_str() provides.
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char info[2048] = {};
    glGetShaderInfoLog(s, sizeof(info), nullptr, info);
    log::Error("[UI] Shader compile failed: {0}", info);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

// Owns the GL objects and turns a UiMesh into draw calls. Init must have succeeded before Draw is
// called, and both need the GL context to be current.
class UiGlRenderer {
 public:
  bool Init(bool gles) {
    const std::string prelude = glsl::Prelude(gles);
    GLuint vs = Compile(GL_VERTEX_SHADER, prelude + kUiVertex);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, prelude + kUiFragment);
    if (!vs || !fs) return false;
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // Attached shaders are only flagged here; GL frees them once the program no longer holds them.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
      char info[2048] = {};
      glGetProgramInfoLog(program_, sizeof(info), nullptr, info);
      log::Error("[UI] Shader link failed: {0}", info);
      return false;
    }
    uScreen_ = glGetUniformLocation(program_, "uScreen");
    uTex_ = glGetUniformLocation(program_, "uTex");

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The element buffer binding is stored in the vertex array, so Draw gets the index buffer back
    // by binding vao_ alone. The array buffer binding is not stored there, which is why Draw binds
    // vbo_ again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const GLsizei stride = sizeof(UiVertex);
    auto attr = [&](GLuint index, GLint count, size_t offset) {
      glEnableVertexAttribArray(index);
      // With a buffer bound, the last argument is a byte offset into it, passed as a pointer. Each
      // offset names the first of `count` consecutive floats, so reordering the fields of UiVertex
      // can break an attribute without a compile error.
      glVertexAttribPointer(index, count, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
    };
    attr(0, 2, offsetof(UiVertex, x));
    attr(1, 2, offsetof(UiVertex, u));
    attr(2, 4, offsetof(UiVertex, r));
    attr(3, 4, offsetof(UiVertex, lx));
    attr(4, 4, offsetof(UiVertex, radius));
    attr(5, 4, offsetof(UiVertex, fillAmount));
    attr(6, 2, offsetof(UiVertex, nx));
    glBindVertexArray(0);

    // One opaque white texel: multiplying by it leaves the vertex colour unchanged, so a batch
    // without a usable sprite still draws in plain colour.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    SetFilter(GL_NEAREST);
    glGenTextures(1, &atlas_);
    return true;
  }

  int Draw(const UiMesh& mesh, GlyphAtlas& atlas, int w, int h) {
    if (mesh.indices.empty()) return 0;
    UploadAtlas(atlas);
    glUseProgram(program_);
    glUniform2f(uScreen_, static_cast<float>(w), static_cast<float>(h));
    glUniform1i(uTex_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Both buffers are replaced whole on each draw, so the driver can hand out new storage instead
    // of waiting for earlier draws that still read the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(UiVertex)),
                 mesh.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STREAM_DRAW);
    // Paint order decides what is on top, so depth testing is off. Culling is off because a
    // mirrored element has reversed winding and would vanish.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha gets its own source factor so that the target keeps its coverage. Alpha 0.5 over an
    // opaque target gives 0.5 * 1 + 1 * 0.5 = 1; with the colour factor it would fall to 0.5 * 0.5
    // + 1 * 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    int calls = 0;
    // Batches are drawn in list order, since later ones must cover earlier ones.
    for (const UiBatch& b : mesh.batches) {
      GLuint tex = white_;
      if (b.kind == UiTextureKind::GlyphAtlas)
        tex = atlas_;
      else if (b.kind == UiTextureKind::Sprite && b.texture)
        tex = SpriteTexture(*b.texture);
      glBindTexture(GL_TEXTURE_2D, tex);
      // The offset is in bytes: firstIndex 12 starts at byte 48, which is the third quad.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<size_t>(b.firstIndex) * sizeof(uint32_t)));
      ++calls;
    }
    glBindVertexArray(0);
    glUseProgram(0);
    return calls;
  }

 private:
  // Acts on the texture currently bound. GL's default minifying filter needs mipmaps, which are
  // not built here, so a texture left without this call would be incomplete. Clamping keeps edge
  // texels from blending with the opposite side.
  static void SetFilter(GLint filter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  void UploadAtlas(GlyphAtlas& atlas) {
    if (atlasVersion_ == atlas.Version()) return;
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // Atlas rows are one byte per pixel with no padding. Under the default alignment of 4, a width
    // of 510 would be read as 512 bytes per row and skew the glyphs. The default is put back
    // afterwards for other uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.Width(), atlas.Height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.Pixels().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    SetFilter(GL_LINEAR);
    atlasVersion_ = atlas.Version();
  }

  GLuint SpriteTexture(const Texture& t) {
    if (t.Width() <= 0 || t.Height() <= 0) return white_;
    // Looks up by texture id and creates an empty slot on first use, whose zero name then triggers
    // glGenTextures.
    auto& slot = sprites_[t.Id()];
    if (!slot.name) glGenTextures(1, &slot.name);
    // A slot version of 0 means nothing was uploaded yet, so a texture that itself reports 0 is
    // uploaded on every use.
    if (slot.version != t.Version() || slot.version == 0) {
      glBindTexture(GL_TEXTURE_2D, slot.name);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.Width(), t.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   t.Pixels().data());
      SetFilter(GL_LINEAR);
      slot.version = t.Version();
    }
    return slot.name;
  }

  struct Sprite {
    GLuint name = 0;
    uint64_t version = 0;
  };
  GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0, atlas_ = 0;
  GLint uScreen_ = -1, uTex_ = -1;
  uint32_t atlasVersion_ = 0;
  std::unordered_map<uint64_t, Sprite> sprites_;
};

UiSystem::UiSystem(Engine& engine) : engine_(engine) { Attach(); }

// Registers this object as the overlay drawer once per render system. The constructor may run
// before a render system exists, so LateFrame keeps trying; the pointer comparison makes repeated
// calls cheap and registers again if the engine returns a different one.
void UiSystem::Attach() {
  RenderSystem* rs = engine_.Get<RenderSystem>();
  if (rs && rs != attached_) {
    rs->SetOverlayDrawer(this);
    attached_ = rs;
  }
}

void UiSystem::LateFrame() { Attach(); }

// GL objects die with the context: at shutdown the render system may already have closed
// it, so UiGlRenderer deliberately has no destructor that calls GL.
UiSystem::~UiSystem() = default;

void UiSystem::DrawOverlay(int w, int h) {
  UiContext& ui = UiContext::Of(engine_);
  // Runs before the failure check, so canvases are still laid out when GL setup has failed.
  BuildUiMesh(ui, {static_cast<float>(w), static_cast<float>(h)}, mesh_);
  drawCalls_ = 0;
  if (glFailed_) return;
  // GL setup waits for the first draw. A failure is remembered, so the shaders are not compiled
  // and the error not logged again on every frame.
  if (!gl_) {
    RenderSystem* rs = engine_.Get<RenderSystem>();
    const bool gles = rs && rs->GetWindow() && rs->GetWindow()->IsGles();
    gl_ = std::make_unique<UiGlRenderer>();
    if (!gl_->Init(gles)) {
      glFailed_ = true;
      return;
    }
  }
  // The atlas is passed after the build, which may have added glyphs, so the uploaded pixels match
  // the mesh's texture coordinates.
  drawCalls_ = gl_->Draw(mesh_, ui.Fonts().Atlas(), w, h);
}

}  // namespace wf
