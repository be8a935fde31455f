// Small GL helpers other platform modules may use (the interface's glyph atlases and images).
// Platform-internal: game code never includes this. Needs the render module's GL context.
#pragma once

#include <cstdint>

namespace wf::gl {

enum class PixelFormat { RGBA8, R8 };

/// Creates (texture == 0) or replaces a 2D texture with the pixels (rows from the top are
/// fine: the caller picks its own UV convention). Linear filtering, clamped edges, no mips.
/// R8 textures read as (r, 0, 0, 1) in shaders: sample .r.
/// Returns the GL texture name, 0 on failure.
uint32_t UploadTexture(uint32_t texture, int width, int height, PixelFormat format, const void* pixels);
/// Updates a sub-rectangle of a texture made by UploadTexture.
void UpdateTexture(uint32_t texture, int x, int y, int width, int height, PixelFormat format,
                   const void* pixels);
void DeleteTexture(uint32_t texture);
/// True when the current context is OpenGL ES (shaders need "#version 300 es").
bool IsGles();
/// The version line (and ES precisions) for shaders of the current context.
const char* ShaderPrelude();

}  // namespace wf::gl
