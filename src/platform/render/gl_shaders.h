// Shader sources of the GL backend, kept inside the GLSL ES 3.00 subset so that a WebGL2
// build can use them unchanged: only the version line differs.
#pragma once

#include <string>

namespace wf::glsl {

/// The one place that picks the version line (and default precisions for ES).
std::string Prelude(bool gles);

extern const char* const kLitVertex;
extern const char* const kLitFragment;  // #define TERRAIN for splat maps
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kSpriteVertex;
extern const char* const kSpriteFragment;

}  // namespace wf::glsl
