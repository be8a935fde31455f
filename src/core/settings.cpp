/*
 * Maps the fields of the settings assets to their stored names and serves the assets through B.
 * Each accessor goes through Settings(), which loads the root on first use into a cache held by
 * the current engine; the other three then follow one reference from that root. Without a current
 * engine, a root or the referenced asset the result is nullptr, so callers must test it.
 */
#include "core/settings.h"

#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"

namespace wf {

void GameSettings::VisitFields(FieldVisitor& f) {
  f("EnumMeasurementSystem", EnumMeasurementSystem);
  f("AvailableVehicles", AvailableVehicles);
}

void ResourcesSettings::VisitFields(FieldVisitor& f) {
  f("PlayerControllerTemplate", PlayerControllerTemplate);
  f("PlayerControllerTemplate_ForMobile", PlayerControllerTemplate_ForMobile);
  f("DefaultGroundDetection", DefaultGroundDetection);
}

void EditorHelperSettings::VisitFields(FieldVisitor& f) {
  f("MainFrontLightShards", MainFrontLightShards);
  f("TurnSignalShards", TurnSignalShards);
  f("BrakeShards", BrakeShards);
  f("ReverseShards", ReverseShards);
  f("GlassShards", GlassShards);
}

void Settings::VisitFields(FieldVisitor& f) {
  f("GameSettings", GameSettings);
  f("ResourcesSettings", ResourcesSettings);
  f("EditorHelperSettings", EditorHelperSettings);
}

namespace {
struct SettingsCache {
  std::shared_ptr<Settings> root;
  int loads = 0;
};
}  // namespace

Settings* B::Settings() {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  SettingsCache& cache = e->Statics<SettingsCache>();
  if (!cache.root) {
    // Counts attempts: a load that yields nothing leaves root empty, so the next call tries again
    // and counts again.
    ++cache.loads;
    cache.root = resources::Load<wf::Settings>(e->Assets(), "Settings");
  }
  return cache.root.get();
}

GameSettings* B::GameSettings() {
  // Inside B the plain name Settings is the accessor, so the type needs its namespace.
  wf::Settings* s = Settings();
  return s ? s->GameSettings.get() : nullptr;
}

ResourcesSettings* B::ResourcesSettings() {
  wf::Settings* s = Settings();
  return s ? s->ResourcesSettings.get() : nullptr;
}

EditorHelperSettings* B::EditorHelperSettings() {
  wf::Settings* s = Settings();
  return s ? s->EditorHelperSettings.get() : nullptr;
}

int B::LoadCount() {
  Engine* e = Engine::Current();
  return e ? e->Statics<SettingsCache>().loads : 0;
}

}  // namespace wf
