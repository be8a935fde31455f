/*
 * Builds the settings panel and the callbacks behind its rows. A row's step callback goes through
 * `change`, which loads the stored settings, edits one value, saves and applies them, and returns
 * the result for the row to display. Nothing is kept in the page itself, so the preference store
 * remains the one source of the values. Desktop rows are placed one below another as they are
 * made, while phone items are collected first and then handed to LayOutForTouch.
 */
#include "frontend/settings_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "core/mobile_platform.h"
#include "core/player_settings_signal.h"
#include "frontend/menu_grid.h"
#include "frontend/menu_widgets.h"
#include "frontend/player_settings.h"
#include "platform/render/quality_settings.h"
#include "platform/render/window.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"

namespace wf {

namespace {

constexpr Vec2 kRowSize{720, 56};
constexpr float kRowStep = 64;
// A phone held sideways has the least height to spare: twelve items in two columns under the
// title still come out about 9 mm tall on a 393-CSS-pixel-high screen.
constexpr MenuGridStyle kTouchGrid{{620, 104}, 6, 76, 20, 30};

std::string OnOff(bool on) { return on ? "On" : "Off"; }
std::string Percent(int v) { return fmt::format("{0}%", v); }
// The second modulo brings negatives back into range: Wrap(-1, 5) is 4 and Wrap(5, 5) is 0. An
// empty range gives 0.
int Wrap(int i, int n) { return n <= 0 ? 0 : ((i % n) + n) % n; }

}  // namespace

Object* MakeSettingsPage(Engine& engine, Object* canvas, std::function<void()> onControls,
                         std::function<void()> onBack) {
  const bool phone = IsMobilePlatform();
  Object* page = MakePanel(canvas, "Settings", {820, 900});
  MakeLabel(page, "Title", "Settings", phone ? 40.0f : 44.0f, 1, phone ? -40.0f : -56.0f,
            phone ? 56.0f : 70.0f, 24, true);

  // The callbacks outlive this function, so they copy this pointer and the helper lambdas by
  // value; the engine must outlive the page.
  Engine* e = &engine;
  // Each row changes one value: stored and applied at once.
  auto change = [e](const std::function<void(PlayerSettings&)>& edit) {
    // Loaded afresh on each step, so an edit starts from what is stored now and does not write
    // back old values of other settings. `before` lets Apply see what changed.
    PlayerSettings before = PlayerSettings::Load(*e);
    PlayerSettings after = before;
    edit(after);
    after.Save(e->Prefs());
    after.Apply(*e, &before);
    return after;
  };
  // Supplies only the texts shown at first; later texts come from what `change` returns.
  const PlayerSettings now = PlayerSettings::Load(*e);
  float y = 130;
  // On a phone the rows are laid out once they are all known (finger-sized, in columns).
  std::vector<Object*> items;
  // Captures by reference because it runs only while the page is being built. On a phone the
  // position given here is provisional, as LayOutForTouch sets the final one.
  auto row = [&](const char* name, const char* label, std::function<std::string(int)> step,
                 std::string current) {
    items.push_back(&MakeOptionRow(page, name, label, {0, y}, phone ? kTouchGrid.cell : kRowSize,
                                   std::move(step), current)
                         ->object());
    y += kRowStep;
  };

  auto qualityName = [](int q) {
    const auto& names = QualitySettings::Names();
    // A level without a name is shown as its number.
    return q >= 0 && q < static_cast<int>(names.size()) ? names[static_cast<size_t>(q)] : std::to_string(q);
  };
  row(
      "Quality", "Quality",
      [=](int step) {
        return qualityName(change([&](PlayerSettings& s) {
                             // Runs inside `change` before it returns, so capturing `step` by
                             // reference is sound here.
                             s.quality = Wrap(s.quality + step, QualitySettings::LevelCount());
                           }).quality);
      },
      qualityName(now.quality));
  auto fpsName = [](int fps) { return fps > 0 ? std::to_string(fps) : std::string("No cap"); };
  row(
      "MaxFps", "Frame-rate cap",
      [=](int step) {
        return fpsName(change([&](PlayerSettings& s) {
                         const auto& caps = PlayerSettings::FpsCaps();
                         // Load accepts only listed caps, so the search finds one. Stepping right
                         // from "No cap" (index 4) wraps to 30, and left from 30 goes back to it.
                         const int at =
                             static_cast<int>(std::find(caps.begin(), caps.end(), s.maxFps) - caps.begin());
                         s.maxFps = caps[static_cast<size_t>(Wrap(at + step, static_cast<int>(caps.size())))];
                       }).maxFps);
      },
      fpsName(now.maxFps));
  if (!phone) {
    // A two-way setting ignores the step: left, right and click all toggle it.
    row(
        "VSync", "Vertical sync",
        [=](int) { return OnOff(change([](PlayerSettings& s) { s.vsync = !s.vsync; }).vsync); },
        OnOff(now.vsync));
    auto mode = [](bool full) { return std::string(full ? "Full screen" : "Window"); };
    row(
        "Display", "Display",
        [=](int) { return mode(change([](PlayerSettings& s) { s.fullScreen = !s.fullScreen; }).fullScreen); },
        mode(now.fullScreen));
#ifndef __EMSCRIPTEN__
    // A browser page has no window of its own to size.
    std::vector<std::pair<int, int>> sizes = Window::DisplaySizes();
    // The list must not be empty, since the callback below indexes into it.
    if (sizes.empty()) sizes = {{2560, 1440}, {1920, 1080}, {1600, 900}, {1280, 720}};
    auto sizeName = [](int w, int h) { return fmt::format("{0} x {1}", w, h); };
    row(
        "Resolution", "Window size",
        [=](int step) {
          const PlayerSettings s = change([&](PlayerSettings& p) {
            // Stays -1 when the stored size is not in the list; the first step either way then
            // picks the last entry. With the fallback sizes, right from 1280 x 720 (index 3) gives
            // 1600 x 900 (index 2), and right from the largest wraps to the smallest.
            int at = -1;
            for (size_t i = 0; i < sizes.size(); ++i)
              if (sizes[i].first == p.width && sizes[i].second == p.height) at = static_cast<int>(i);
            // Sizes run largest first: stepping right makes the window larger.
            at =
                at < 0 ? static_cast<int>(sizes.size()) - 1 : Wrap(at - step, static_cast<int>(sizes.size()));
            p.width = sizes[static_cast<size_t>(at)].first;
            p.height = sizes[static_cast<size_t>(at)].second;
          });
          return sizeName(s.width, s.height);
        },
        sizeName(now.width, now.height));
#endif
  }
  // The pointer to member lets one builder serve all three volumes. They move by 10 and stop at
  // the ends instead of wrapping, so a click at 100 leaves 100.
  auto volume = [&](const char* name, const char* label, int PlayerSettings::*field) {
    row(
        name, label,
        [=](int step) {
          return Percent(
              change([&](PlayerSettings& s) { s.*field = std::clamp(s.*field + 10 * step, 0, 100); }).*field);
        },
        Percent(now.*field));
  };
  volume("MasterVolume", "Master volume", &PlayerSettings::masterVolume);
  volume("EngineVolume", "Engine volume", &PlayerSettings::engineVolume);
  volume("EffectsVolume", "Effects volume", &PlayerSettings::effectsVolume);
  auto units = [](MeasurementSystem u) { return std::string(u == Mile ? "mph" : "km/h"); };
  row(
      "Units", "Speed units",
      [=](int) {
        return units(change([](PlayerSettings& s) { s.units = s.units == KM ? Mile : KM; }).units);
      },
      units(now.units));
  // The running camera's presets; before one runs (the showroom), the desktop rig's five.
  const int known = PlayerSettingsSignal::Of(engine).cameraPresets;
  // Fixed when the page is built; a camera that starts later does not alter this row's range.
  const int presets = known > 0 ? known : 5;
  row(
      "Camera", "Camera",
      [=](int step) {
        // Stored from 0 but shown from 1: with five presets, stepping right from "5" stores 0 and
        // shows "1".
        return std::to_string(
            change([&](PlayerSettings& s) { s.camera = Wrap(s.camera + step, presets); }).camera + 1);
      },
      std::to_string(std::min(now.camera, presets - 1) + 1));
  row(
      "Rumble", "Gamepad rumble",
      [=](int) { return OnOff(change([](PlayerSettings& s) { s.rumble = !s.rumble; }).rumble); },
      OnOff(now.rumble));
  if (phone) {
    // Indexed without a check: the three names have to agree with the 3 in Wrap below and with the
    // 0 to 2 range that Load accepts.
    static const char* kLayouts[] = {"Wheel", "Tilt", "Buttons"};
    row(
        "TouchLayout", "Touch controls",
        [=](int step) {
          return std::string(kLayouts[change([&](PlayerSettings& s) {
                                        s.touchLayout = Wrap(s.touchLayout + step, 3);
                                      }).touchLayout]);
        },
        kLayouts[now.touchLayout]);
    row(
        "TiltSensitivity", "Tilt sensitivity",
        [=](int step) {
          return Percent(change([&](PlayerSettings& s) {
                           // The limits match those in Load; a value saved outside them would be
                           // read back as 100.
                           s.tiltSensitivity = std::clamp(s.tiltSensitivity + 25 * step, 25, 400);
                         }).tiltSensitivity);
        },
        Percent(now.tiltSensitivity));
  }
  if (phone) {
    // Controls and Back close the list: sideways they end the second column, bottom right.
    items.push_back(
        &MakeButton(page, "Controls", "Controls", {0, 0}, kTouchGrid.cell, std::move(onControls))->object());
    items.push_back(
        &MakeButton(page, "Back", "Back", {0, 0}, kTouchGrid.cell, std::move(onBack), true)->object());
    // The grid follows the order of `items`. Twelve of them make two columns of six, a panel 1306
    // by 750, or one column, 680 by 1410.
    LayOutForTouch(page, items, kTouchGrid);
    return page;
  }
  // The eleven rows of a windowed desktop build leave y at 130 + 11 * 64 = 834, so the buttons are
  // centred at 850. The panel then ends half a button (34) and a margin of 40 below that, at 924.
  y += 16;
  MakeButton(page, "Controls", "Controls", {-180, y}, {340, 68}, std::move(onControls));
  MakeButton(page, "Back", "Back", {180, y}, {340, 68}, std::move(onBack), true);
  // As tall as its rows.
  RectOf(*page)->SetSizeDelta({820, y + 34 + 40});
  return page;
}

}  // namespace wf
