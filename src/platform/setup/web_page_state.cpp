#include "platform/setup/web_page_state.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

#include "platform/input/input_device.h"
#include "platform/input/input_system.h"
#include "platform/input/input_web.h"
#include "platform/input/on_screen_control.h"
#include "platform/render/camera.h"
#include "platform/render/gltf_model.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_context.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The JavaScript inside EM_JS is not C++: the formatter would break its operators.
// clang-format off
EM_JS(void, wf_publish_page_state, (const char* json), {
  try { window.gameState = JSON.parse(UTF8ToString(json)); } catch (e) { console.error('gameState: ' + e); }
});
// clang-format on
#endif

namespace wf {
namespace {

const char* PhaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began:
      return "began";
    case TouchPhase::Moved:
      return "moved";
    case TouchPhase::Stationary:
      return "stationary";
    case TouchPhase::Ended:
      return "ended";
    case TouchPhase::Canceled:
      return "canceled";
    default:
      return "none";
  }
}

// The steady clock has no fixed meaning as a date; only differences between two calls count.
double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

class JsonWriter : public PageStateWriter {
 public:
  explicit JsonWriter(nlohmann::json& j) : j_(j) {}
  void Number(std::string_view key, double value) override { j_[std::string(key)] = value; }
  void Flag(std::string_view key, bool value) override { j_[std::string(key)] = value; }
  void Text(std::string_view key, std::string_view value) override {
    j_[std::string(key)] = std::string(value);
  }
  void Numbers(std::string_view key, std::initializer_list<double> values) override {
    j_[std::string(key)] = std::vector<double>(values);
  }

 private:
  nlohmann::json& j_;
};

bool IsPressable(const Object& o) { return o.GetComponent<Button>() || o.GetComponent<OnScreenControl>(); }

bool InsidePressable(const Object& o) {
  for (const Transform* t = &o.transform(); t; t = t->Parent())
    if (IsPressable(t->object())) return true;
  return false;
}

nlohmann::json RectJson(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

/// The name of the canvas's top-level element that holds `o` (a menu's panel, the dial).
std::string TopElementName(const Object& o, const Canvas& canvas) {
  const Transform* t = &o.transform();
  while (t->Parent() && t->Parent() != &canvas.transform()) t = t->Parent();
  return t->Parent() ? t->object().Name() : std::string();
}

/// What the player sees on the canvases now, in screen pixels (origin bottom left), so a test
/// can tap "START" where the player sees it and check that nothing covers anything:
///   controls: every visible button and on-screen control, with its caption;
///   texts:    every visible text that is not a control's caption;
///   elements: the top-level elements of each canvas (the dashboard's dial, a menu's panel);
/// controls and texts name the element they belong to.
void DescribeCanvases(Engine& engine, nlohmann::json& j) {
  nlohmann::json controls = nlohmann::json::array(), texts = nlohmann::json::array(),
                 elements = nlohmann::json::array();
  std::vector<Graphic*> graphics;
  for (Canvas* canvas : UiContext::Of(engine).Canvases()) {
    if (!canvas->IsRootCanvas()) continue;
    const std::string& canvasName = canvas->object().Name();
    for (const Transform* child : canvas->transform().Children())
      if (RectTransform* rt = RectOf(child->object()); rt && child->object().ActiveInHierarchy())
        elements.push_back(
            {{"name", child->object().Name()}, {"rect", RectJson(rt->ScreenRect())}, {"canvas", canvasName}});
    graphics.clear();
    canvas->CollectGraphics(graphics);
    for (Graphic* g : graphics) {
      Object& o = g->object();
      RectTransform* rt = g->rectTransform();
      if (!rt) continue;
      if (g->RaycastTarget() && IsPressable(o)) {
        std::string label;
        if (Text* t = o.GetComponentInChildren<Text>()) label = t->GetText();
        controls.push_back({{"name", o.Name()},
                            {"label", label},
                            {"rect", RectJson(rt->ScreenRect())},
                            {"canvas", canvasName},
                            {"element", TopElementName(o, *canvas)}});
      } else if (auto* t = dynamic_cast<Text*>(g); t && !t->GetText().empty() && !InsidePressable(o)) {
        texts.push_back({{"name", o.Name()},
                         {"text", t->GetText()},
                         {"rect", RectJson(rt->ScreenRect())},
                         {"canvas", canvasName},
                         {"element", TopElementName(o, *canvas)}});
      }
    }
  }
  j["controls"] = std::move(controls);
  j["texts"] = std::move(texts);
  j["elements"] = std::move(elements);
}

}  // namespace

/// Values kept across frames: a touch that began and ended between two snapshots still shows.
struct WebPageState::Sticky {
  nlohmann::json lastTouch;
  int touchesBegan = 0;
  double frameMs = 0.0, workMs = 0.0;  // exponential averages
  double frameStart = 0.0;
  int lastSeenTouchId = 0;
};

WebPageState::WebPageState(Engine& engine) : engine_(engine), sticky_(std::make_unique<Sticky>()) {}
WebPageState::~WebPageState() = default;

void WebPageState::BeginFrame() { sticky_->frameStart = NowMs(); }

void WebPageState::EndFrame() {
  Sticky& st = *sticky_;
  const Time& time = engine_.GetTime();
  const double dtMs = time.UnscaledDeltaTime() * 1000.0;
  const double workMs = NowMs() - st.frameStart;
  // About a second of frames in the averages.
  const double k = time.FrameCount() <= 1 ? 1.0 : 1.0 / 60.0;
  st.frameMs += (dtMs - st.frameMs) * k;
  st.workMs += (workMs - st.workMs) * k;

  nlohmann::json j = nlohmann::json::object();
  j["frame"] = time.FrameCount();
  j["time"] = time.TimeD();
  j["frameMs"] = st.frameMs;
  j["workMs"] = st.workMs;
  j["scene"] = engine_.Scenes().ActiveScene().Name();
  j["drawScreen"] = {Screen().width, Screen().height};
  DescribeCanvases(engine_, j);
  // Renderers drawing a loaded glTF model (the browser build reads them as desktops do).
  int models = 0;
  for (Renderer* r : WorldOf(engine_).renderers)
    if (auto* mr = dynamic_cast<MeshRenderer*>(r); mr && dynamic_cast<const GltfModel*>(mr->DrawnMesh()))
      ++models;
  j["gltfRenderers"] = models;

  if (InputSystem* input = engine_.Get<InputSystem>()) {
    nlohmann::json in = nlohmann::json::object();
    in["screen"] = {input->screenSize().x, input->screenSize().y};
    in["keyboard"] = input->keyboard() != nullptr;
    in["gamepads"] = input->gamepads().size();
    if (Touchscreen* ts = input->touchscreen(); ts && !ts->isVirtual()) {
      in["touchscreen"] = true;
      in["touchesInProgress"] = ts->touchCountInProgress();
      for (const Touch* t : ts->touches()) {
        if (t->touchId > st.lastSeenTouchId) {
          st.lastSeenTouchId = t->touchId;
          ++st.touchesBegan;
        }
        if (t->touchId == st.lastSeenTouchId)
          st.lastTouch = {{"id", t->touchId},   {"phase", PhaseName(t->phase)},
                          {"x", t->position.x}, {"y", t->position.y},
                          {"dx", t->delta.x},   {"dy", t->delta.y}};
      }
    } else {
      in["touchscreen"] = false;
    }
    in["touchesBegan"] = st.touchesBegan;
    if (!st.lastTouch.is_null()) in["lastTouch"] = st.lastTouch;
    if (Accelerometer* a = input->accelerometer(); a && !a->isVirtual()) {
      const Vec3 g = a->acceleration();
      in["accelerometer"] = true;
      in["accelEnabled"] = a->enabled();
      in["accel"] = {g.x, g.y, g.z};
    } else {
      in["accelerometer"] = false;
    }
#ifdef __EMSCRIPTEN__
    in["motionEvents"] = web::MotionEventCount();
#endif
    // Controls of the virtual devices that on-screen controls write into, away from rest.
    nlohmann::json virt = nlohmann::json::object();
    for (InputDevice* d : input->context().devices()) {
      if (!d->isVirtual()) continue;
      for (const auto& c : d->controls()) {
        if (c->children().empty() && c->raw() != 0.0f) virt[c->path()] = c->raw();
      }
    }
    in["virtual"] = virt;
    j["input"] = in;
  }

  JsonWriter writer(j);
  for (const Provider& p : providers_) p(writer);
  snapshot_ = j.dump();
#ifdef __EMSCRIPTEN__
  wf_publish_page_state(snapshot_.c_str());
#endif
}

}  // namespace wf
