/*
 * Turns UTF-8 text into textured quads: FreeType faces rasterise glyphs, a shelf-packed atlas
 * caches their coverage, and the layout breaks lines and places the quads. LayoutText drives the
 * rest, asking the atlas for each glyph, which renders a missing one through its face. Layout
 * works in pixels and divides by pixelsPerUnit as it writes its results. The atlas's generation
 * counter links the stages, because a glyph added during layout can change the coordinates of
 * those already placed.
 */
#include "platform/ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log/log.h"

namespace wf {

// ---------------------------------------------------------------------------------------------
// FreeType library: one per process is enough; faces hold their own state.

namespace {
// The static initialiser runs once, so a failed start is remembered as null and later loads return
// null without trying again.
FT_Library SharedLibrary() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) {
      log::Error("[Font] FreeType could not be initialised");
      return static_cast<FT_Library>(nullptr);
    }
    return l;
  }();
  return lib;
}
}  // namespace

struct FontFace::Impl {
  FT_Face face = nullptr;
  // Mirrors the size last set on the face, so the face's size must be changed through SetSize
  // alone.
  int currentSize = 0;
  std::map<int, FontMetrics> metrics;
  ~Impl() {
    if (face) FT_Done_Face(face);
  }
};

std::unique_ptr<FontFace> FontFace::Load(const std::string& path) {
  FT_Library lib = SharedLibrary();
  if (!lib) return nullptr;
  std::unique_ptr<FontFace> f(new FontFace());
  f->impl_ = std::make_unique<Impl>();
  f->path_ = path;
  if (FT_New_Face(lib, path.c_str(), 0, &f->impl_->face) != 0) {
    // The destructor releases any non-null face, so the pointer is cleared before f is destroyed
    // on return.
    f->impl_->face = nullptr;
    log::Error("[Font] Cannot load font file {0}", path);
    return nullptr;
  }
  return f;
}

FontFace::~FontFace() = default;

// A face has one active size at a time, so metrics, kerning and rendering each come through here
// first. An unchanged size returns early.
bool FontFace::SetSize(int pixelSize) {
  if (!impl_ || !impl_->face) return false;
  if (impl_->currentSize == pixelSize) return true;
  if (FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
  impl_->currentSize = pixelSize;
  return true;
}

FontMetrics FontFace::Metrics(int pixelSize) {
  auto it = impl_->metrics.find(pixelSize);
  if (it != impl_->metrics.end()) return it->second;
  FontMetrics m;
  if (SetSize(pixelSize)) {
    // FreeType gives these in 26.6 fixed point, 64 units to the pixel: an ascender of 832 becomes
    // 13.
    const FT_Size_Metrics& sm = impl_->face->size->metrics;
    m.ascender = static_cast<float>(sm.ascender) / 64.0f;
    m.descender = static_cast<float>(sm.descender) / 64.0f;
    m.lineHeight = static_cast<float>(sm.height) / 64.0f;
  }
  // Zeros from a size that could not be set are cached too, so that size is not tried again here.
  impl_->metrics[pixelSize] = m;
  return m;
}

float FontFace::Kerning(int pixelSize, char32_t left, char32_t right) {
  FT_Face face = impl_->face;
  if (!face || !FT_HAS_KERNING(face) || !SetSize(pixelSize)) return 0.0f;
  FT_Vector k{};
  const FT_UInt l = FT_Get_Char_Index(face, left), r = FT_Get_Char_Index(face, right);
  // Index 0 means the face has no glyph for the character, so such a pair gets no kerning.
  if (!l || !r || FT_Get_Kerning(face, l, r, FT_KERNING_DEFAULT, &k) != 0) return 0.0f;
  return static_cast<float>(k.x) / 64.0f;
}

bool FontFace::Render(int pixelSize, char32_t codepoint, Bitmap& out) {
  if (!SetSize(pixelSize)) return false;
  FT_Face face = impl_->face;
  FT_UInt index = FT_Get_Char_Index(face, codepoint);
  // Characters the face lacks are drawn as U+FFFD. If that is missing too, the index stays 0 and
  // the font's own missing-glyph shape is used.
  if (index == 0 && codepoint != 0xFFFD) index = FT_Get_Char_Index(face, 0xFFFD);
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return false;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_GlyphSlot g = face->glyph;
  out.width = static_cast<int>(g->bitmap.width);
  out.height = static_cast<int>(g->bitmap.rows);
  out.bearingX = g->bitmap_left;
  out.bearingY = g->bitmap_top;
  out.advance = static_cast<float>(g->advance.x) / 64.0f;
  out.coverage.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
  for (int row = 0; row < out.height; ++row) {
    // Source rows lie pitch bytes apart, which can be more than the width, so rows are copied
    // singly into a tightly packed buffer.
    const unsigned char* src = g->bitmap.buffer + row * g->bitmap.pitch;
    std::memcpy(out.coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(out.width), src,
                static_cast<size_t>(out.width));
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Atlas

GlyphAtlas::GlyphAtlas(int size, int maxSize)
    : width_(size),
      height_(size),
      maxSize_(std::max(size, maxSize)),
      pixels_(static_cast<size_t>(size) * static_cast<size_t>(size), 0) {
  // Also does the first-time setup: it draws the white block and positions the first shelf.
  Clear();
}

void GlyphAtlas::FillWhiteBlock() {
  for (int y = 0; y < kWhiteBlock; ++y)
    for (int x = 0; x < kWhiteBlock; ++x) pixels_[static_cast<size_t>(y * width_ + x)] = 255;
}

Vec2 GlyphAtlas::WhiteUv() const {
  // Sampling the middle of the block, texel position 2 of 4, keeps linear filtering on
  // full-coverage texels. The result depends on the atlas height, so it must be fetched again
  // after a growth.
  const float c = kWhiteBlock * 0.5f;
  return {c / static_cast<float>(width_), c / static_cast<float>(height_)};
}

GlyphAtlas::~GlyphAtlas() = default;

// Fills a shelf from left to right and opens a new one below the tallest glyph when the row is
// full. A failure for lack of height may already have moved to the new shelf; that is harmless,
// since after Grow the retry continues from there.
bool GlyphAtlas::Allocate(int w, int h, int& x, int& y) {
  // One texel of padding around each glyph keeps linear filtering from bleeding neighbours.
  const int pw = w + 1, ph = h + 1;
  if (pw >= width_ || ph >= height_) return false;
  if (shelfX_ + pw > width_) {
    shelfY_ += shelfHeight_;
    shelfX_ = 1;
    shelfHeight_ = 0;
  }
  if (shelfY_ + ph > height_) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += pw;
  shelfHeight_ = std::max(shelfHeight_, ph);
  return true;
}

void GlyphAtlas::Grow() {
  // Doubling the height keeps every texel where it was, so placed glyphs stay valid; only
  // their normalised coordinates change, hence the new generation.
  const int newHeight = height_ * 2;
  pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(newHeight), 0);
  height_ = newHeight;
  ++version_;
  ++generation_;
}

void GlyphAtlas::Clear() {
  std::fill(pixels_.begin(), pixels_.end(), 0);
  FillWhiteBlock();
  glyphs_.clear();
  // The first shelf starts beside the white block.
  shelfX_ = kWhiteBlock + 1;
  shelfY_ = 0;
  // Counts the white block as part of the first shelf, so the second shelf starts at row 5 or
  // lower even if the glyphs beside the block are shorter.
  shelfHeight_ = kWhiteBlock + 1;
  ++version_;
  ++generation_;
}

const Glyph* GlyphAtlas::Get(FontFace& face, int pixelSize, char32_t codepoint) {
  // The face is identified by its address, so it must outlive its entries here. FontLibrary keeps
  // each face it has loaded until its own destruction.
  const auto key = std::make_tuple(&face, pixelSize, codepoint);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return &it->second;

  FontFace::Bitmap bmp;
  if (pixelSize <= 0 || !face.Render(pixelSize, codepoint, bmp)) return nullptr;
  Glyph g;
  g.width = bmp.width;
  g.height = bmp.height;
  g.bearingX = bmp.bearingX;
  g.bearingY = bmp.bearingY;
  g.advance = bmp.advance;
  // Blanks such as a space take no atlas room but are still cached for their advance.
  if (g.width > 0 && g.height > 0) {
    int x = 0, y = 0;
    // Each failure grows the atlas, clears it or gives up, so the loop ends. With the default
    // sizes the height goes from 1024 to 2048 to 4096, then one clear is tried.
    while (!Allocate(g.width, g.height, x, y)) {
      if (height_ < maxSize_) {
        Grow();
      } else if (!glyphs_.empty()) {
        Clear();
      } else {
        return nullptr;  // a single glyph larger than the whole atlas
      }
    }
    g.atlasX = x;
    g.atlasY = y;
    for (int row = 0; row < g.height; ++row)
      std::memcpy(
          &pixels_[static_cast<size_t>(y + row) * static_cast<size_t>(width_) + static_cast<size_t>(x)],
          &bmp.coverage[static_cast<size_t>(row) * static_cast<size_t>(g.width)],
          static_cast<size_t>(g.width));
    ++version_;
  }
  // Map nodes do not move on insertion, so the returned pointer stays valid until Clear.
  return &glyphs_.emplace(key, g).first->second;
}

// ---------------------------------------------------------------------------------------------
// Library

const char* FontLibrary::kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* FontLibrary::kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

FontLibrary::FontLibrary() = default;
FontLibrary::~FontLibrary() = default;

FontFace* FontLibrary::Face(const std::string& path) {
  auto it = faces_.find(path);
  if (it != faces_.end()) return it->second.get();
  auto face = FontFace::Load(path);  // logs its own error; a failure is remembered as nullptr
  FontFace* raw = face.get();
  faces_.emplace(path, std::move(face));
  return raw;
}

FontFace* FontLibrary::Default(bool bold) { return Face(bold ? kBoldPath : kRegularPath); }

// ---------------------------------------------------------------------------------------------
// Text layout

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (i + static_cast<size_t>(extra) >= s.size()) {  // truncated sequence at the end
      out.push_back(0xFFFD);
      break;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 130, then 8364, which
      // is U+20AC.
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Skips only the lead byte, so the byte that broke the sequence is decoded on its own: C3 41
      // gives U+FFFD and then "A".
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

namespace {

struct Line {
  size_t begin = 0, end = 0;  ///< code point range, end exclusive, without the breaking space
  float width = 0;            ///< pixels
};

}  // namespace

namespace {
TextLayout LayoutOnce(FontFace& face, GlyphAtlas& atlas, std::string_view text, const Rect& box,
                      const TextStyle& style) {
  TextLayout out;
  const float ppu = style.pixelsPerUnit > 0 ? style.pixelsPerUnit : 1.0f;
  // Rasterises at the final pixel size: 14 units at 1.5 pixels per unit gives 21. The minimum of 1
  // matters because the atlas rejects sizes of zero or less.
  const int px = std::max(1, static_cast<int>(std::lround(style.fontSize * ppu)));
  const std::u32string cps = DecodeUtf8(text);
  const FontMetrics m = face.Metrics(px);
  const float boxWidthPx = box.width * ppu;

  // Pen advance of each code point including kerning with the next, computed once.
  std::vector<float> advances(cps.size(), 0.0f);
  for (size_t i = 0; i < cps.size(); ++i) {
    const Glyph* g = atlas.Get(face, px, cps[i]);
    // A glyph that cannot be rendered takes no width, and the placement loop below skips it.
    advances[i] = g ? g->advance : 0.0f;
    if (i + 1 < cps.size() && cps[i + 1] != U'\n') advances[i] += face.Kerning(px, cps[i], cps[i + 1]);
  }
  auto advanceOf = [&](size_t i) { return advances[i]; };

  // Break into lines: hard breaks at '\n', soft ones at the last space that keeps the line
  // inside the box.
  std::vector<Line> lines;
  Line cur;
  cur.begin = 0;
  size_t lastSpace = std::string::npos;
  float widthAtSpace = 0;
  for (size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] == U'\n') {
      cur.end = i;
      lines.push_back(cur);
      cur = Line{i + 1, i + 1, 0};
      lastSpace = std::string::npos;
      continue;
    }
    const float a = advanceOf(i);
    // A space never triggers a break, so it may hang past the edge. Without an earlier space on
    // the line the word simply overflows; the 0.01 absorbs float rounding.
    if (style.wrap && cps[i] != U' ' && cur.width + a > boxWidthPx + 0.01f &&
        lastSpace != std::string::npos) {
      Line done{cur.begin, lastSpace, widthAtSpace};
      lines.push_back(done);
      float w = 0;
      // Characters after the space move to the new line, so their widths are summed again. With
      // "ab cd" at 10 pixels each and a box of 45, "d" would reach 50: the first line keeps "ab"
      // at 20, and the new one starts with "c" at 10.
      for (size_t k = lastSpace + 1; k < i; ++k) w += advanceOf(k);
      cur = Line{lastSpace + 1, 0, w};
      lastSpace = std::string::npos;
    }
    if (cps[i] == U' ') {
      lastSpace = i;
      widthAtSpace = cur.width;
    }
    cur.width += a;
  }
  // The last line is always pushed, so empty text still counts as one line and the size() - 1
  // below cannot wrap around.
  cur.end = cps.size();
  lines.push_back(cur);

  const float lineHeight = m.lineHeight * style.lineSpacing;
  // The descender is negative, so subtracting it adds height: 13, -3 and a line height of 16 give
  // 32 for two lines.
  const float blockHeight = m.ascender - m.descender + lineHeight * static_cast<float>(lines.size() - 1);
  // TextAnchor runs row by row, three to a row: MiddleRight is 5, so column 2 and row 1.
  const int col = static_cast<int>(style.alignment) % 3;
  const int row = static_cast<int>(style.alignment) / 3;

  // Top of the block, pixels in the box's space.
  const float boxTopPx = box.yMax() * ppu, boxBottomPx = box.yMin() * ppu;
  float top = boxTopPx;
  if (row == 1) top = (boxTopPx + boxBottomPx) * 0.5f + blockHeight * 0.5f;
  if (row == 2) top = boxBottomPx + blockHeight;
  // Snap the baseline to whole pixels so glyph bitmaps land on texel centres.
  float baseline = std::round(top - m.ascender);

  // Read after the advance loop has requested the glyphs, since a growth there changes the height
  // used here.
  const float invW = 1.0f / static_cast<float>(atlas.Width());
  const float invH = 1.0f / static_cast<float>(atlas.Height());
  float widest = 0;
  for (const Line& line : lines) {
    float lineWidth = 0;
    for (size_t i = line.begin; i < line.end; ++i) lineWidth += advanceOf(i);
    widest = std::max(widest, lineWidth);
    float pen = box.xMin() * ppu;
    if (col == 1) pen = (box.xMin() + box.width * 0.5f) * ppu - lineWidth * 0.5f;
    if (col == 2) pen = box.xMax() * ppu - lineWidth;
    pen = std::round(pen);
    for (size_t i = line.begin; i < line.end; ++i) {
      const Glyph* g = atlas.Get(face, px, cps[i]);
      if (g && g->width > 0 && g->height > 0) {
        PlacedGlyph pg;
        const float x0 = pen + static_cast<float>(g->bearingX);
        const float y1 = baseline + static_cast<float>(g->bearingY);
        // The bearing gives the bitmap's top edge above the baseline, while the rectangle starts
        // at its bottom, hence the subtracted height.
        pg.quad = Rect(x0 / ppu, (y1 - static_cast<float>(g->height)) / ppu,
                       static_cast<float>(g->width) / ppu, static_cast<float>(g->height) / ppu);
        // Atlas rows run downwards but the quad's y runs upwards, so uvMin belongs to the quad's
        // top-left corner.
        pg.uvMin = {static_cast<float>(g->atlasX) * invW, static_cast<float>(g->atlasY) * invH};
        pg.uvMax = {static_cast<float>(g->atlasX + g->width) * invW,
                    static_cast<float>(g->atlasY + g->height) * invH};
        out.glyphs.push_back(pg);
      }
      pen += advanceOf(i);
    }
    baseline -= lineHeight;
  }
  out.size = {widest / ppu, blockHeight / ppu};
  out.lineCount = static_cast<int>(lines.size());
  // Lets whoever keeps the layout compare it with the atlas later and lay out again once the two
  // differ.
  out.atlasGeneration = atlas.Generation();
  return out;
}
}  // namespace

TextLayout LayoutText(FontFace& face, GlyphAtlas& atlas, std::string_view text, const Rect& box,
                      const TextStyle& style) {
  // A glyph added half-way may grow or clear the atlas, moving glyphs placed before it; the
  // second pass then finds every glyph of this text already in place.
  const uint32_t before = atlas.Generation();
  TextLayout out = LayoutOnce(face, atlas, text, box, style);
  if (atlas.Generation() != before) out = LayoutOnce(face, atlas, text, box, style);
  return out;
}

}  // namespace wf
