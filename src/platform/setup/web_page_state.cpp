#include "platform/setup/web_page_state.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

#include "platform/input/input_device.h"
#include "platform/input/input_system.h"
#include "platform/input/input_web.h"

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
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Stationary: return "stationary";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Canceled: return "canceled";
    default: return "none";
  }
}

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

class JsonWriter : public PageStateWriter {
 public:
  explicit JsonWriter(nlohmann::json& j) : j_(j) {}
  void Number(std::string_view key, double value) override { j_[std::string(key)] = value; }
  void Flag(std::string_view key, bool value) override { j_[std::string(key)] = value; }
  void Text(std::string_view key, std::string_view value) override { j_[std::string(key)] = std::string(value); }

 private:
  nlohmann::json& j_;
};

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
          st.lastTouch = {{"id", t->touchId}, {"phase", PhaseName(t->phase)}, {"x", t->position.x},
                          {"y", t->position.y}, {"dx", t->delta.x}, {"dy", t->delta.y}};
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
