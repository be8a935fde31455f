// The backend of headless runs: draws nothing, counts what it would draw.
#include "platform/render/render_backend.h"

namespace wf {
namespace {

class NullBackend final : public RenderBackend {
 public:
  void BeginFrame(int, int) override { stats = RenderStats{}; }
  void DrawView(const FrameData& f, const ViewData& v) override {
    ++stats.camerasDrawn;
    stats.drawCalls += static_cast<int>(v.visibleItems.size());
  }
  void DrawOverlay(OverlayDrawer*, int, int) override {}
  bool ReadPixels(std::vector<uint8_t>&, int& w, int& h) override {
    w = h = 0;
    return false;
  }
  void EndFrame() override {}
};

}  // namespace

std::unique_ptr<RenderBackend> CreateNullBackend() { return std::make_unique<NullBackend>(); }

}  // namespace wf
