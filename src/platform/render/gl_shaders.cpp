/*
 * Holds the GLSL text of four vertex and fragment pairs (lit surfaces, depth, sky, sprites) and
 * the version line they share. The sources carry no version line of their own, and GLSL wants it
 * first, so a program is the prelude, then any defines, then a source. The lit, sky and sprite
 * fragment sources begin with one common block that declares uExposure, uFog and uCamPos and
 * defines ToneMap and ApplyFog, so the text after it must not declare those again. Vertex outputs
 * meet fragment inputs by name and type, while attributes are bound by their fixed location
 * numbers.
 */
#include "platform/render/gl_shaders.h"

namespace wf::glsl {

// The result has to be the very start of the shader text. Each directive ends in a newline because
// a directive runs to the end of its line and would otherwise swallow what is appended.
std::string Prelude(bool gles) {
  // ES fragment shaders have no default precision for float or sampler2DShadow, so the lit source
  // would not compile there without these lines.
  if (gles)
    return "#version 300 es\nprecision highp float;\nprecision highp int;\n"
           "precision highp sampler2D;\nprecision highp sampler2DShadow;\n";
  // GLSL 3.30 is the first desktop version with layout(location) on vertex inputs as a core
  // feature.
  return "#version 330 core\n";
}

// Shared by every colour pass: filmic tone curve and gamma for the 8-bit framebuffer.
#define WF_TONEMAP                                                         \
  "uniform float uExposure;\n"                                             \
  "vec3 ToneMap(vec3 c) {\n"                                               \
  "  c *= uExposure;\n"                                                    \
  "  vec3 m = (c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14);\n" \
  "  return pow(clamp(m, 0.0, 1.0), vec3(1.0 / 2.2));\n"                   \
  "}\n"                                                                    \
  "uniform vec4 uFog;\n"                                                   \
  "uniform vec3 uCamPos;\n"                                                \
  "vec3 ApplyFog(vec3 c, vec3 world) {\n"                                  \
  "  float d = length(world - uCamPos) * uFog.w;\n"                        \
  "  return mix(uFog.rgb, c, exp(-d * d));\n"                              \
  "}\n"

// A matrix attribute takes one location per column: aModel fills 4 to 7 and aNormalMat 8 to 10,
// which is why the base colour sits at 11. vUV is tiled and vUV0 is not, since the splat map
// covers the terrain once. With uTiling (2, 2, 0.5, 0) the UV (0.25, 0.5) becomes (1, 1).
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
// Per copy (instanced draws): transform, normal matrix, base colour, emission.
layout(location = 4) in mat4 aModel;
layout(location = 8) in mat3 aNormalMat;
layout(location = 11) in vec4 aBaseColor;
layout(location = 12) in vec3 aEmission;
uniform mat4 uViewProj;
uniform vec4 uTiling;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec2 vUV0;
out vec4 vColor;
flat out vec4 vBaseColor;
flat out vec3 vEmission;
void main() {
  vec4 w = aModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = aNormalMat * aNormal;
  vUV0 = aUV;
  vUV = aUV * uTiling.xy + uTiling.zw;
  vColor = aColor;
  vBaseColor = aBaseColor;
  vEmission = aEmission;
  gl_Position = uViewProj * w;
}
)";

// Light falloff reaches zero exactly at the range, so skipping farther lights leaves no edge: at
// half range fall is 0.9375 and att is 0.879 / 7.25, about 0.12. A point light is marked by a
// cosine of -2, below the -1.5 test, and skips the cone. The shadow loop spans -2 to 2, so a
// radius of 1 averages 9 lookups and anything above 2 still gives 25. Splat weights are divided by
// their sum, so four weights of 0.5 count 0.25 each. MAX_LIGHTS must match the arrays the caller
// fills.
const char* const kLitFragment = WF_TONEMAP R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec2 vUV0;
in vec4 vColor;
flat in vec4 vBaseColor;
flat in vec3 vEmission;
layout(location = 0) out vec4 fragColor;

const int MAX_LIGHTS = 32;
uniform vec2 uSurface;      // metallic, smoothness
uniform int uUnlit;
uniform sampler2D uTex;
uniform vec3 uSunDir;       // direction the light travels
uniform vec3 uSunColor;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uGround;
uniform sampler2DShadow uShadowMap;
uniform mat4 uShadowVP;
uniform vec4 uShadow;       // enabled, texel size, pcf radius, strength
uniform vec2 uShadowBias;   // one shadow texel in metres, the map's depth per metre
uniform int uLightCount;
uniform vec4 uLightPos[MAX_LIGHTS];    // xyz, range
uniform vec4 uLightColor[MAX_LIGHTS];  // rgb * intensity, cos outer (or -2 for point)
uniform vec4 uLightDir[MAX_LIGHTS];    // xyz, cos inner
#ifdef TERRAIN
uniform sampler2D uSplat;
uniform sampler2D uLayer0;
uniform sampler2D uLayer1;
uniform sampler2D uLayer2;
uniform sampler2D uLayer3;
uniform vec4 uLayerTiling0;  // layer 0 xy, layer 1 zw
uniform vec4 uLayerTiling1;  // layer 2 xy, layer 3 zw
#endif

vec3 SrgbToLinear(vec3 c) { return pow(c, vec3(2.2)); }

float Shadow(vec3 world, vec3 n) {
  if (uShadow.x < 0.5) return 1.0;
  // A surface facing the sun squarely needs little bias; one the light grazes covers many of
  // its own texels in depth and needs more (else it shadows itself in stripes). The lookup
  // point moves out along the normal by about a texel, the more the more the light grazes, and
  // the depth bias grows with the slope: enough against stripes, small enough that the shadow
  // stays attached to what casts it.
  float cosL = clamp(dot(n, -uSunDir), 0.0, 1.0);
  float sinL = sqrt(1.0 - cosL * cosL);
  float texel = uShadowBias.x;
  vec4 p = uShadowVP * vec4(world + n * texel * (0.2 + 0.6 * sinL), 1.0);
  vec3 s = p.xyz / p.w * 0.5 + 0.5;
  if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
  float slope = min(sinL / max(cosL, 0.05), 8.0);
  float bias = texel * (0.2 + 0.4 * slope) * uShadowBias.y;
  float sum = 0.0;
  float count = 0.0;
  int r = int(uShadow.z);
  for (int y = -2; y <= 2; ++y) {
    for (int x = -2; x <= 2; ++x) {
      if (abs(x) > r || abs(y) > r) continue;
      sum += texture(uShadowMap, vec3(s.xy + vec2(float(x), float(y)) * uShadow.y, s.z - bias));
      count += 1.0;
    }
  }
  float lit = sum / max(count, 1.0);
  return mix(1.0, lit, uShadow.w);
}

vec3 Shade(vec3 albedo, vec3 n, vec3 v, vec3 l, vec3 radiance, float metallic, float smooth_) {
  float ndl = max(dot(n, l), 0.0);
  if (ndl <= 0.0) return vec3(0.0);
  vec3 h = normalize(l + v);
  float power = exp2(10.0 * smooth_ + 1.0);
  float specular = pow(max(dot(n, h), 0.0), power) * (power + 8.0) / 25.0;
  vec3 f0 = mix(vec3(0.04), albedo, metallic);
  float fres = pow(1.0 - max(dot(h, v), 0.0), 5.0);
  vec3 F = f0 + (1.0 - f0) * fres;
  vec3 diffuse = albedo * (1.0 - metallic) * (1.0 - F);
  return (diffuse + F * specular * smooth_) * radiance * ndl;
}

void main() {
  vec4 base = vBaseColor * vColor;
#ifdef TERRAIN
  vec4 w = texture(uSplat, vUV0);
  w /= max(w.r + w.g + w.b + w.a, 0.001);
  vec3 t = texture(uLayer0, vUV0 * uLayerTiling0.xy).rgb * w.r
         + texture(uLayer1, vUV0 * uLayerTiling0.zw).rgb * w.g
         + texture(uLayer2, vUV0 * uLayerTiling1.xy).rgb * w.b
         + texture(uLayer3, vUV0 * uLayerTiling1.zw).rgb * w.a;
  base.rgb *= t;
#else
  base *= texture(uTex, vUV);
#endif
  vec3 albedo = SrgbToLinear(base.rgb);
  vec3 color;
  if (uUnlit == 1) {
    color = albedo + vEmission;
  } else {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(uCamPos - vWorld);
    float metallic = uSurface.x, smooth_ = uSurface.y;
    // Hemisphere ambient from the sky and ground colours.
    float up = n.y * 0.5 + 0.5;
    vec3 ambient = mix(uGround, mix(uSkyHorizon, uSkyTop, max(n.y, 0.0)), up);
    color = albedo * ambient * (1.0 - 0.5 * metallic);
    color += ambient * mix(vec3(0.04), albedo, metallic) * smooth_ * 0.5;
    color += Shade(albedo, n, v, -uSunDir, uSunColor, metallic, smooth_) * Shadow(vWorld, n);
    for (int i = 0; i < MAX_LIGHTS; ++i) {
      if (i >= uLightCount) break;
      vec3 d = uLightPos[i].xyz - vWorld;
      float dist = length(d);
      float range = uLightPos[i].w;
      if (dist >= range) continue;
      vec3 l = d / max(dist, 1e-4);
      float x = dist / range;
      float fall = clamp(1.0 - x * x * x * x, 0.0, 1.0);
      float att = fall * fall / (1.0 + 25.0 * x * x);
      float cosOuter = uLightColor[i].w;
      if (cosOuter > -1.5) {
        float c = dot(-l, uLightDir[i].xyz);
        att *= smoothstep(cosOuter, uLightDir[i].w, c);
      }
      if (att <= 0.0) continue;
      color += Shade(albedo, n, v, l, uLightColor[i].rgb * att, metallic, smooth_);
    }
    color += vEmission;
  }
  color = ApplyFog(color, vWorld);
  fragColor = vec4(ToneMap(color), base.a);
}
)";

// Uses the same locations for position and model matrix as the lit vertex source, so the same mesh
// and instance buffers can feed both.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in mat4 aModel;  // per copy
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (aModel * vec4(aPos, 1.0)); }
)";

// The depth value comes from the rasteriser; the white output is a constant that carries no
// information.
const char* const kDepthFragment = R"(
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Full-screen triangle; the view ray is rebuilt from the inverse view-projection.
const char* const kSkyVertex = R"(
uniform mat4 uInvViewProj;
out vec3 vRay;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
  vRay = b.xyz / b.w - a.xyz / a.w;
  gl_Position = vec4(p, 0.999999, 1.0);
}
)";

// A larger uSun.x lowers the exponent 900 / size and so widens the sun's disc. At the horizon the
// sky keeps 0.15 of its own colour and the rest is fog; from |h| of about 0.106 upwards it is all
// sky. Stars come from hashing the view direction in cells of 1/300, so they stay fixed in the sky
// while the camera turns.
const char* const kSkyFragment = WF_TONEMAP R"(
in vec3 vRay;
layout(location = 0) out vec4 fragColor;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec2 uSun;  // size, stars
float Hash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }
void main() {
  vec3 r = normalize(vRay);
  float h = r.y;
  vec3 c = h > 0.0 ? mix(uSkyHorizon, uSkyTop, pow(clamp(h, 0.0, 1.0), 0.45))
                   : mix(uSkyHorizon, uGround, clamp(-h * 6.0, 0.0, 1.0));
  vec3 s = -uSunDir;
  float d = max(dot(r, s), 0.0);
  float size = uSun.x;
  c += uSunColor * (pow(d, 900.0 / size) * 6.0 + pow(d, 12.0) * 0.12 + pow(d, 3.0) * 0.05);
  if (uSun.y > 0.5 && h > 0.05) {
    vec3 cell = floor(r * 300.0);
    float star = step(0.9975, Hash(cell));
    c += vec3(star) * 0.8 * clamp(h * 3.0, 0.0, 1.0);
  }
  c = mix(uFog.rgb, c, clamp(abs(h) * 8.0 + 0.15, 0.0, 1.0));
  fragColor = vec4(ToneMap(c), 1.0);
}
)";

// Positions arrive in world space, with no model matrix. UV and colour sit at locations 1 and 2,
// unlike the lit layout, so the two kinds of vertex array cannot be swapped.
const char* const kSpriteVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vUV = aUV;
  vColor = aColor;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// UVs are centred on zero: a round sprite fades from radius 0.25 to nothing at 1, a ribbon only
// across its v axis from 0.55 to 1. The additive branch multiplies alpha into the colour before
// tone mapping and writes alpha 1, so a faint pixel adds almost nothing. It takes no fog, because
// mixing in the fog colour would add that colour to the picture.
const char* const kSpriteFragment = WF_TONEMAP R"(
in vec2 vUV;
in vec4 vColor;
in vec3 vWorld;
layout(location = 0) out vec4 fragColor;
uniform int uShape;     // 0 round sprite, 1 ribbon
uniform int uAdditive;
void main() {
  float a;
  if (uShape == 0) {
    float r = length(vUV);
    a = 1.0 - smoothstep(0.25, 1.0, r);
  } else {
    a = 1.0 - smoothstep(0.55, 1.0, abs(vUV.y));
  }
  a *= vColor.a;
  if (a <= 0.002) discard;
  vec3 c = pow(vColor.rgb, vec3(2.2));
  if (uAdditive == 1) {
    c = ToneMap(c * a);
    fragColor = vec4(c, 1.0);
  } else {
    c = ApplyFog(c, vWorld);
    fragColor = vec4(ToneMap(c), a);
  }
}
)";

}  // namespace wf::glsl
