// Textures made procedurally from authored parameters (colours and noise), so the repository
// holds no images. CPU pixels are RGBA8, rows from the top; the renderer uploads them when
// Version() changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/color.h"
#include "platform/scene/asset.h"

namespace wf {

class FieldVisitor;

class Texture : public Asset {
 public:
  /// Authored generator: "solid", "noise" (two colours blended by fractal noise),
  /// "checker", "asphalt" (noise with sparse bright grains), "stripes".
  std::string generator = "noise";
  int size = 128;
  Color colorA = Color::White();
  Color colorB = Color::Gray();
  float scale = 8.0f;  ///< noise features across the texture
  float contrast = 1.0f;
  int octaves = 4;
  int seed = 1;

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  void SetPixels(int width, int height, std::vector<uint8_t> rgba);
  uint64_t Version() const { return version_; }
  uint64_t Id() const { return id_; }

  /// Builds the pixels from the generator fields.
  void Generate();

  Texture();
  void VisitFields(FieldVisitor& f) override;
  bool OnLoaded(std::string& error) override;

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
  uint64_t version_ = 0;
  uint64_t id_;
};

}  // namespace wf
