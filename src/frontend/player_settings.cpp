/*
 * Carries the player's choices between the preference store and the running game. Load reads and
 * validates them, Save writes them back as integers, and Apply pushes them into rendering, audio,
 * units and touch controls. A change goes Load, edit, Save, then Apply with the earlier copy,
 * which limits most of the work to what differs and announces the change through
 * PlayerSettingsSignal.
 */
#include "frontend/player_settings.h"

#include <algorithm>

#include "core/constants.h"
#include "core/player_settings_signal.h"
#include "core/settings.h"
#include "input/mobile_ui.h"
#include "input/tilt_control.h"
#include "platform/audio/audio_system.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/prefs_store.h"

namespace wf {

namespace {

// A value outside lo..hi is replaced, not clamped: a stored tilt sensitivity of 500 becomes 100,
// not 400. The fallback itself is not checked.
int InRange(const PrefsStore& p, const char* key, int lo, int hi, int fallback) {
  const int v = p.GetInt(key, fallback);
  return v < lo || v > hi ? fallback : v;
}

}  // namespace

const std::vector<int>& PlayerSettings::FpsCaps() {
  // The order is the one the settings page steps through, so "no cap" follows 144.
  static const std::vector<int> caps = {30, 60, 120, 144, 0};
  return caps;
}

PlayerSettings PlayerSettings::Load(Engine& engine) {
  const PrefsStore& p = engine.Prefs();
  PlayerSettings s;
  s.quality = InRange(p, kQuality, 0, QualitySettings::LevelCount() - 1, QualitySettings::GetQualityLevel());
  const int fps = p.GetInt(kMaxFps, 60);
  // Only a listed cap is accepted, so the settings page can rely on finding the value in the list.
  s.maxFps = std::find(FpsCaps().begin(), FpsCaps().end(), fps) == FpsCaps().end() ? 60 : fps;
  s.vsync = InRange(p, kVsync, 0, 1, 1) == 1;
  s.fullScreen = InRange(p, kFullScreen, 0, 1, 0) == 1;
  s.width = InRange(p, kWidth, 320, 16384, 1280);
  s.height = InRange(p, kHeight, 200, 16384, 720);
  s.masterVolume = InRange(p, kMasterVolume, 0, 100, 100);
  s.engineVolume = InRange(p, kEngineVolume, 0, 100, 100);
  s.effectsVolume = InRange(p, kEffectsVolume, 0, 100, 100);
  const GameSettings* game = B::GameSettings();
  s.units = static_cast<MeasurementSystem>(InRange(p, kUnits, 0, 1, game ? game->EnumMeasurementSystem : KM));
  // Only negatives are corrected, since the number of presets is not known here; the settings page
  // limits the number it shows.
  s.camera = std::max(0, p.GetInt(C::CameraIndex, 0));
  s.touchLayout = InRange(p, kTouchLayout, 0, 2, 0);
  s.tiltSensitivity = InRange(p, kTiltSensitivity, 25, 400, 100);
  s.rumble = InRange(p, kRumble, 0, 1, 1) == 1;
  return s;
}

void PlayerSettings::Save(PrefsStore& p) const {
  p.SetInt(kQuality, quality);
  p.SetInt(kMaxFps, maxFps);
  p.SetInt(kVsync, vsync ? 1 : 0);
  p.SetInt(kFullScreen, fullScreen ? 1 : 0);
  p.SetInt(kWidth, width);
  p.SetInt(kHeight, height);
  p.SetInt(kMasterVolume, masterVolume);
  p.SetInt(kEngineVolume, engineVolume);
  p.SetInt(kEffectsVolume, effectsVolume);
  p.SetInt(kUnits, units);
  p.SetInt(C::CameraIndex, camera);
  p.SetInt(kTouchLayout, touchLayout);
  p.SetInt(kTiltSensitivity, tiltSensitivity);
  p.SetInt(kRumble, rumble ? 1 : 0);
}

void PlayerSettings::Apply(Engine& engine, const PlayerSettings* before) const {
  // Takes a pointer to member and compares that field in both copies; without `before` everything
  // counts as changed.
  auto changed = [&](auto member) { return !before || before->*member != this->*member; };
  if (changed(&PlayerSettings::quality)) QualitySettings::SetQualityLevel(quality);
  // The stored 0 for no cap is passed on as -1.
  if (changed(&PlayerSettings::maxFps)) Application::SetTargetFrameRate(maxFps > 0 ? maxFps : -1);
  if (RenderSystem* r = engine.Get<RenderSystem>(); r && r->HasWindow()) {
    if (changed(&PlayerSettings::vsync)) r->SetVsync(vsync);
#ifndef __EMSCRIPTEN__
    // The browser owns a page's canvas size and its full-screen mode.
    if (changed(&PlayerSettings::fullScreen)) r->SetFullscreen(fullScreen);
    // The size is applied only in window mode, and again on leaving full screen, so a size chosen
    // while full screen takes effect then.
    if (!fullScreen && (changed(&PlayerSettings::width) || changed(&PlayerSettings::height) ||
                        changed(&PlayerSettings::fullScreen)))
      r->SetWindowSize(width, height);
#endif
  }
  if (AudioSystem* a = engine.Get<AudioSystem>()) {
    // Volumes are set on every call, changed or not; percent becomes a factor, 80 giving 0.8. The
    // effects volume drives two banks.
    a->SetMasterVolume(masterVolume / 100.0f);
    a->SetBankVolume("Vehicle", engineVolume / 100.0f);
    a->SetBankVolume("Collisions", effectsVolume / 100.0f);
    a->SetBankVolume("Tyres", effectsVolume / 100.0f);
  }
  if (GameSettings* game = B::GameSettings(); game && changed(&PlayerSettings::units))
    game->EnumMeasurementSystem = units;
  // A control set with too few layouts for the chosen index is left as it is.
  if (changed(&PlayerSettings::touchLayout))
    for (MobileUI* ui : FindObjectsOfType<MobileUI>())
      if (touchLayout < static_cast<int>(ui->AllControls.size())) {
        // The layout button steps on from the chosen one.
        ui->SelectedIndex = touchLayout;
        ui->SelectControl(touchLayout);
      }
  if (changed(&PlayerSettings::tiltSensitivity))
    for (AccelerometerControl* tilt : FindObjectsOfType<AccelerometerControl>(true))
      tilt->Sensitivity = tiltSensitivity / 100.0f;
  // The follow camera picks its preset up itself.
  if (before) ActionExtentions::SafeInvoke(PlayerSettingsSignal::Of(engine).Changed);
}

}  // namespace wf
