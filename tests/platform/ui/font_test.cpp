/*
 * Checks font loading, glyph rasterising, text layout and UTF-8 decoding with the installed system
 * font, so glyph sizes are mostly tested as relations and tolerances instead of exact numbers. The
 * library hands out the face and the atlas; LayoutText takes both and returns glyph quads in the
 * box's units together with UVs into that atlas. Each test gets its own fixture and therefore its
 * own library. The atlas changes as glyphs are requested, so the order of calls inside a test
 * matters.
 */
#include "platform/ui/font.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/log/log.h"

namespace wf {
namespace {

class FontTest : public testing::Test {
 protected:
  // The fatal assertion makes googletest skip the test body when no font is found, so the tests
  // can dereference face_ without checking it again.
  void SetUp() override {
    face_ = lib_.Default(false);
    ASSERT_NE(face_, nullptr) << "the regular system font must be installed";
  }
  /// Coverage summed over the atlas texels a glyph quad samples.
  int CoverageUnder(const PlacedGlyph& g, const GlyphAtlas& atlas) {
    // UVs are fractions of the atlas size. Adding 0.5 before the cast rounds to the nearest texel;
    // without it, a product of 11.9999 would truncate to 11 instead of 12.
    const int x0 = static_cast<int>(g.uvMin.x * static_cast<float>(atlas.Width()) + 0.5f);
    const int y0 = static_cast<int>(g.uvMin.y * static_cast<float>(atlas.Height()) + 0.5f);
    const int x1 = static_cast<int>(g.uvMax.x * static_cast<float>(atlas.Width()) + 0.5f);
    const int y1 = static_cast<int>(g.uvMax.y * static_cast<float>(atlas.Height()) + 0.5f);
    int sum = 0;
    // The upper bounds are exclusive, so a quad without width or height sums to 0.
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) sum += atlas.Pixels()[static_cast<size_t>(y * atlas.Width() + x)];
    return sum;
  }
  // Encloses the glyph quads, not the lit pixels. The limits start inverted so that the first
  // glyph replaces them all; with no glyphs they stay inverted, so a caller needs at least one
  // glyph.
  static Rect Bounds(const TextLayout& t) {
    Vec2 mn{1e9f, 1e9f}, mx{-1e9f, -1e9f};
    for (const PlacedGlyph& g : t.glyphs) {
      mn = {std::min(mn.x, g.quad.xMin()), std::min(mn.y, g.quad.yMin())};
      mx = {std::max(mx.x, g.quad.xMax()), std::max(mx.y, g.quad.yMax())};
    }
    return Rect::MinMax(mn, mx);
  }

  FontLibrary lib_;
  FontFace* face_ = nullptr;
};

TEST_F(FontTest, MissingFontFileIsReportedOnceAndGivesNoFace) {
  // The capture has to exist before the first lookup, since that is the one expected to log. The
  // second lookup must give null again without adding a message, which keeps the count at 1.
  LogCapture logs;
  EXPECT_EQ(lib_.Face("/nonexistent/font.ttf"), nullptr);
  EXPECT_EQ(lib_.Face("/nonexistent/font.ttf"), nullptr);
  EXPECT_EQ(logs.Count(LogLevel::Error, "/nonexistent/font.ttf"), 1);
}

TEST_F(FontTest, BoldAndRegularAreDistinctFaces) {
  FontFace* bold = lib_.Default(true);
  ASSERT_NE(bold, nullptr);
  EXPECT_NE(bold, face_);
  // Both faces render the same character at the same size, so a difference in advance can only
  // come from the face.
  FontFace::Bitmap r, b;
  ASSERT_TRUE(face_->Render(32, U'H', r));
  ASSERT_TRUE(bold->Render(32, U'H', b));
  EXPECT_GT(b.advance, r.advance);  // bold strokes are wider
}

TEST_F(FontTest, GlyphsAreRasterisedOnceIntoTheAtlas) {
  GlyphAtlas& atlas = lib_.Atlas();
  const Glyph* a = atlas.Get(*face_, 24, U'A');
  ASSERT_NE(a, nullptr);
  EXPECT_GT(a->width, 8);
  EXPECT_GT(a->height, 8);
  // Read after the first Get, because adding the glyph may itself change the version. Only the
  // repeated request has to leave it alone.
  const uint32_t version = atlas.Version();
  const Glyph* again = atlas.Get(*face_, 24, U'A');
  EXPECT_EQ(again->atlasX, a->atlasX);
  EXPECT_EQ(again->atlasY, a->atlasY);
  EXPECT_EQ(atlas.Version(), version) << "a cached glyph must not dirty the texture";

  const Glyph* bigger = atlas.Get(*face_, 48, U'A');
  // The first glyph is read again here, after another one was added, so the test relies on
  // pointers from Get outliving later insertions.
  EXPECT_GT(bigger->height, a->height);
  const Glyph* space = atlas.Get(*face_, 24, U' ');
  ASSERT_NE(space, nullptr);
  // A space has no ink but still needs an entry, because its advance separates the words.
  EXPECT_EQ(space->width, 0);
  EXPECT_GT(space->advance, 0);
}

TEST_F(FontTest, AlignmentPlacesTheBlockInsideTheBox) {
  const Rect box{0, 0, 400, 200};
  struct Case {
    TextAnchor anchor;
    float expectX;  // 0 left edge, 0.5 centre, 1 right edge
    float expectY;  // 1 top, 0.5 middle, 0 bottom
  } cases[] = {
      {TextAnchor::UpperLeft, 0, 1},      {TextAnchor::MiddleCenter, 0.5f, 0.5f},
      {TextAnchor::LowerRight, 1, 0},     {TextAnchor::UpperCenter, 0.5f, 1},
      {TextAnchor::MiddleRight, 1, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.anchor));
    TextStyle style;
    style.fontSize = 32;
    style.alignment = c.anchor;
    const TextLayout t = LayoutText(*face_, lib_.Atlas(), "Hello", box, style);
    // Fatal, because Bounds gives a meaningless rectangle for an empty layout.
    ASSERT_EQ(t.glyphs.size(), 5u);
    const Rect ink = Bounds(t);
    EXPECT_GE(ink.xMin(), box.xMin() - 1);
    EXPECT_LE(ink.xMax(), box.xMax() + 1);
    EXPECT_GE(ink.yMin(), box.yMin() - 1);
    EXPECT_LE(ink.yMax(), box.yMax() + 1);
    // The ink sits within a few pixels (bearings, line gap) of where the alignment puts it:
    // its left edge, centre or right edge, and its top, middle or bottom.
    const float inkX = mathf::LerpUnclamped(ink.xMin(), ink.xMax(), c.expectX);
    // The same fraction picks a point on the ink and on the box. For LowerRight, expectY 0
    // compares the ink's bottom with y = 0, and expectX 1 its right edge with x = 400; for
    // MiddleCenter both midpoints are compared with (200, 100).
    const float inkY = mathf::LerpUnclamped(ink.yMin(), ink.yMax(), c.expectY);
    EXPECT_NEAR(inkX, box.PointAt({c.expectX, 0}).x, 4);
    EXPECT_NEAR(inkY, box.PointAt({0, c.expectY}).y, 10);
  }
}

TEST_F(FontTest, WrappingBreaksAtSpacesToFitTheBox) {
  TextStyle style;
  style.fontSize = 20;
  const Rect narrow{0, 0, 90, 300};
  const char* text = "alpha beta gamma delta";
  // Wrapping is left at its default here, which must be off: the text stays on one line although
  // it is wider than the 90-unit box.
  const TextLayout unwrapped = LayoutText(*face_, lib_.Atlas(), text, narrow, style);
  EXPECT_EQ(unwrapped.lineCount, 1);
  EXPECT_GT(unwrapped.size.x, narrow.width);

  style.wrap = true;
  const TextLayout wrapped = LayoutText(*face_, lib_.Atlas(), text, narrow, style);
  EXPECT_GE(wrapped.lineCount, 3);
  // 5 + 4 + 5 + 5 letters.
  EXPECT_EQ(wrapped.glyphs.size(), 19u) << "every letter is still drawn, spaces are not";
  EXPECT_LE(Bounds(wrapped).xMax(), narrow.xMax() + 0.5f);

  // A word longer than the box keeps its own line instead of looping or vanishing.
  const TextLayout longWord = LayoutText(*face_, lib_.Atlas(), "a incomprehensibilities b", narrow, style);
  EXPECT_EQ(longWord.lineCount, 3);
  // 1 + 21 + 1 letters, so the long word is neither cut nor split.
  EXPECT_EQ(longWord.glyphs.size(), 23u);

  // Hard breaks count with or without wrapping.
  style.wrap = false;
  // The two adjacent newlines enclose an empty line, which counts as the third of four.
  EXPECT_EQ(LayoutText(*face_, lib_.Atlas(), "one\ntwo\n\nfour", narrow, style).lineCount, 4);
}

TEST_F(FontTest, PixelsPerUnitKeepsTheSizeInUnits) {
  TextStyle style;
  style.fontSize = 16;
  const Rect box{0, 0, 400, 100};
  const TextLayout one = LayoutText(*face_, lib_.Atlas(), "Speed 120", box, style);
  style.pixelsPerUnit = 2.5f;
  const TextLayout sharp = LayoutText(*face_, lib_.Atlas(), "Speed 120", box, style);
  // If the scale leaked into the result, the width would be about 2.5 times as large, far beyond
  // the 8 % allowed for small differences in glyph metrics.
  EXPECT_NEAR(sharp.size.x, one.size.x, one.size.x * 0.08f);
  EXPECT_NEAR(sharp.size.y, one.size.y, one.size.y * 0.08f);
}

TEST_F(FontTest, FullAtlasStartsOverAndTheLayoutStaysValid) {
  FontLibrary small;
  // Passed to LayoutText in place of the library's own atlas, so the face is real but the space is
  // tiny.
  GlyphAtlas tiny(64, 64);
  FontFace* face = small.Default(false);
  ASSERT_NE(face, nullptr);
  TextStyle style;
  style.fontSize = 18;
  const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const uint32_t generation = tiny.Generation();
  const TextLayout first = LayoutText(*face, tiny, text, {0, 0, 1000, 50}, style);
  EXPECT_GT(tiny.Generation(), generation) << "26 glyphs of 18 px cannot fit in 64 x 64";
  // Lay out a short text after the wrap-around: each of its glyphs must find its own ink.
  const TextLayout t = LayoutText(*face, tiny, "XYZ", {0, 0, 1000, 50}, style);
  ASSERT_EQ(t.glyphs.size(), 3u);
  // UVs only hold for the generation they were made in, so a layout must carry the atlas's current
  // one.
  EXPECT_EQ(t.atlasGeneration, tiny.Generation());
  for (const PlacedGlyph& g : t.glyphs) EXPECT_GT(CoverageUnder(g, tiny), 1000);
}

// Each malformed byte becomes one U+FFFD and decoding resumes at the next byte: in "\xC3(x" the
// bracket is kept, not swallowed as a continuation. The literal "a\xFF" "b" is split because b is
// a hex digit and would otherwise join the escape.
TEST(Utf8, DecodesAndReplacesMalformedBytes) {
  struct Case {
    std::string in;
    std::u32string out;
  } cases[] = {
      {"km/h", U"km/h"},
      {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xF0\x9F\x9A\x97", U"\U0001F697"},
      {"a\xFF"
       "b",
       U"a\uFFFDb"},
      {"a\xC3", U"a\uFFFD"},    // cut short at the end
      {"\xC3(x", U"\uFFFD(x"},  // bad continuation byte
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace wf
