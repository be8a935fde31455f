// Fonts and the glyph atlas of the interface (FreeType inside font.cpp).
//
// A FontFace is one font file. Glyphs are rasterised on demand at integer pixel sizes into one
// shared single-channel GlyphAtlas, which the renderer uploads when its Version() changes.
// LayoutText turns a string into placed glyph quads; none of this needs a GL context.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/math/vec.h"
#include "platform/ui/rect_layout.h"

namespace wf {

class FontFace;

/// One rasterised glyph: where it sits in the atlas and how it is placed on the baseline.
struct Glyph {
  int atlasX = 0, atlasY = 0;      ///< top-left texel in the atlas (atlas rows go downwards)
  int width = 0, height = 0;       ///< bitmap size, pixels (0 for blanks)
  int bearingX = 0, bearingY = 0;  ///< bitmap left edge and top edge from the pen on the baseline, pixels
  float advance = 0;               ///< pen advance, pixels
};

/// Single-channel (coverage) texture holding glyphs of every face and size, packed in shelves.
class GlyphAtlas {
 public:
  explicit GlyphAtlas(int size = 1024, int maxSize = 4096);
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  /// The glyph of `codepoint` at `pixelSize`, rasterised on first use; nullptr when the face
  /// cannot render it at all. When the atlas is full it doubles up to its maximum size and is
  /// cleared beyond that, which invalidates earlier glyphs: callers lay text out again when
  /// Generation() changes.
  const Glyph* Get(FontFace& face, int pixelSize, char32_t codepoint);

  int Width() const { return width_; }
  int Height() const { return height_; }
  /// Row-major coverage, row 0 at the top, Width() * Height() bytes.
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  /// Centre of a block of full coverage at the atlas's corner: untextured shapes sample it,
  /// so they batch with text in one draw.
  Vec2 WhiteUv() const;
  /// Grows whenever pixels change (upload again).
  uint32_t Version() const { return version_; }
  /// Grows whenever earlier glyph positions become invalid (lay out again).
  uint32_t Generation() const { return generation_; }

 private:
  static constexpr int kWhiteBlock = 4;
  void FillWhiteBlock();
  bool Allocate(int w, int h, int& x, int& y);
  void Grow();
  void Clear();

  int width_, height_, maxSize_;
  std::vector<uint8_t> pixels_;
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  uint32_t version_ = 1, generation_ = 1;
  std::map<std::tuple<const FontFace*, int, char32_t>, Glyph> glyphs_;
};

/// Vertical metrics of a face at one pixel size, pixels.
struct FontMetrics {
  float ascender = 0;    ///< baseline to the top of the tallest glyphs, positive
  float descender = 0;   ///< baseline to the bottom, negative
  float lineHeight = 0;  ///< baseline to baseline
};

class FontFace {
 public:
  /// Loads a font file; nullptr (and an error in the log) when it cannot be read.
  static std::unique_ptr<FontFace> Load(const std::string& path);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::string& Path() const { return path_; }
  FontMetrics Metrics(int pixelSize);
  /// Horizontal kerning between two glyphs at a size, pixels (usually 0 or negative).
  float Kerning(int pixelSize, char32_t left, char32_t right);

  struct Bitmap {
    int width = 0, height = 0, bearingX = 0, bearingY = 0;
    float advance = 0;
    std::vector<uint8_t> coverage;  ///< row-major, top row first
  };
  /// Renders one glyph; false when the face has no usable outline for it.
  bool Render(int pixelSize, char32_t codepoint, Bitmap& out);

 private:
  FontFace() = default;
  bool SetSize(int pixelSize);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string path_;
};

/// The fonts of one engine: the regular and bold system faces, loaded once, plus any other
/// file asked for by path, and the atlas they share.
class FontLibrary {
 public:
  FontLibrary();
  ~FontLibrary();
  /// The face for a file path, loaded once; nullptr when it cannot be loaded (logged once).
  FontFace* Face(const std::string& path);
  FontFace* Default(bool bold);
  GlyphAtlas& Atlas() { return atlas_; }

  static const char* kRegularPath;
  static const char* kBoldPath;

 private:
  std::map<std::string, std::unique_ptr<FontFace>> faces_;
  GlyphAtlas atlas_;
};

enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};
/// Last member, for authored values (fields.h).
constexpr int AuthoredEnumLast(TextAnchor) { return static_cast<int>(TextAnchor::LowerRight); }

struct TextStyle {
  float fontSize = 14;  ///< units (pixels on a canvas at scale 1)
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = false;           ///< break lines at spaces to fit the box width
  float lineSpacing = 1.0f;    ///< multiple of the font's line height
  float pixelsPerUnit = 1.0f;  ///< rasterisation scale, so text stays sharp on scaled canvases
};

struct PlacedGlyph {
  Rect quad;          ///< in the box's space, units
  Vec2 uvMin, uvMax;  ///< atlas coordinates; uvMin is the top-left texel corner
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;
  /// Width of the widest line and height of all lines, units.
  Vec2 size;
  int lineCount = 0;
  uint32_t atlasGeneration = 0;
};

/// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view s);

/// Lays `text` out inside `box` (its own space, y up): lines break at '\n', and, with wrap, at
/// spaces before a word that would cross the box's right edge (a single word wider than the
/// box stays on its own line). Lines are aligned horizontally and the block vertically by the
/// alignment; text may overflow the box.
TextLayout LayoutText(FontFace& face, GlyphAtlas& atlas, std::string_view text, const Rect& box,
                      const TextStyle& style);

}  // namespace wf
