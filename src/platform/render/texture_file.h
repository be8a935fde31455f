// Pictures as files: a PNG read into a texture, and RGBA pixels written as a PNG.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wf {

class Texture;

/// The picture in a PNG file as a texture; nullptr when the file is missing or unreadable
/// (always in the browser build, which has no image decoder).
std::shared_ptr<Texture> LoadPngTexture(const std::string& path);
/// Writes RGBA pixels (rows from the top) as a PNG; false on failure.
bool SavePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace wf
