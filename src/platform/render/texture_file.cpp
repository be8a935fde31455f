/*
 * Moves RGBA8 pixels between image files and memory through the stb libraries, copying decoded
 * pixels into a new Texture when loading.
 */
#include "platform/render/texture_file.h"

#ifndef __EMSCRIPTEN__
#include <stb_image.h>
#endif
#include <stb_image_write.h>

#include "platform/render/texture.h"

namespace wf {

std::shared_ptr<Texture> LoadPngTexture(const std::string& path) {
#ifdef __EMSCRIPTEN__
  // The browser build carries no image decoder (nor any picture files to read).
  (void)path;
  return nullptr;
#else
  int w = 0, h = 0, comp = 0;
  // The final 4 makes stb return four channels whatever the file holds, so the copy below can
  // count on w * h * 4 bytes.
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &comp, 4);
  if (!px) return nullptr;
  std::vector<uint8_t> rgba(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(px);
  auto t = std::make_shared<Texture>();
  t->SetPath(path);
  t->SetPixels(w, h, std::move(rgba));
  return t;
#endif
}

bool SavePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return false;
  return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace wf
