// Interface costs per frame on the CPU: laying out and batching a HUD of many elements, and
// laying out a paragraph of text (glyphs already in the atlas).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/setup/platform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/font.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_context.h"
#include "platform/ui/ui_mesh.h"

namespace wf {
namespace {

// Builds one canvas with `n` cells, each an image with a text label as its child, then times only
// the rebuilding of the mesh from that unchanged tree.
void BM_UiLayoutAndBatch(benchmark::State& state) {
  EngineOptions o;
  o.contentDir = WF_CONTENT_DIR;
  Engine e(o);
  RegisterPlatformTypes(e.Types());
  UiContext& ui = UiContext::Of(e);
  ui.SetScreenSize({1280, 720});
  Object* root = CreateObject("Canvas");
  root->AddComponent<Canvas>();
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    Object* o2 = CreateObject("Cell", root);
    Image* img = o2->AddComponent<Image>();
    // Odd cells become rounded rectangles and even ones rings, so neighbours in the tree differ in
    // shape.
    img->SetShape(i % 2 ? ImageShape::RoundedRectangle : ImageShape::Ring);
    RectTransform* rt = RectOf(*o2);
    // Cells fill a grid of 20 columns by 20 rows: cell 45 is in column 5, row 2, anchored at
    // (0.25, 0.1). The largest argument, 400, fills the grid exactly once.
    rt->SetAnchorMin({(i % 20) / 20.0f, (i / 20 % 20) / 20.0f});
    rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeDelta({40, 30});
    Object* lo = CreateObject("Label", o2);
    Text* t = lo->AddComponent<Text>();
    t->SetText("Cell " + std::to_string(i));
    t->SetAlignment(TextAnchor::MiddleCenter);
  }
  // The same mesh is passed to every build, and the counters after the loop describe the last one.
  UiMesh mesh;
  for (auto _ : state) {
    BuildUiMesh(ui, {1280, 720}, mesh);
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
  state.counters["vertices"] = static_cast<double>(mesh.vertices.size());
  state.counters["batches"] = static_cast<double>(mesh.batches.size());
}
BENCHMARK(BM_UiLayoutAndBatch)->Arg(50)->Arg(400);

// Lays out 20 copies of a 45-character sentence, 900 characters, wrapped in a box 600 wide. The
// font library and its atlas live outside the loop, so later iterations find the glyphs of earlier
// ones. Items are characters, which makes the rate characters per second.
void BM_TextLayoutParagraph(benchmark::State& state) {
  FontLibrary fonts;
  FontFace* face = fonts.Default(false);
  if (!face) {
    state.SkipWithError("system font missing");
    return;
  }
  std::string text;
  for (int i = 0; i < 20; ++i) text += "The quick brown fox jumps over the lazy dog. ";
  TextStyle style;
  style.fontSize = 18;
  style.wrap = true;
  for (auto _ : state) {
    TextLayout t = LayoutText(*face, fonts.Atlas(), text, {0, 0, 600, 400}, style);
    benchmark::DoNotOptimize(t.glyphs.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TextLayoutParagraph);

}  // namespace
}  // namespace wf
