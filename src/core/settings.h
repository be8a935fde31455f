// The settings assets and their accessor B. The root asset "Settings" lives in the
// application's resources (content/resources/Settings.json) and names the others.
#pragma once

#include <memory>
#include <vector>

#include "core/measurement_system.h"
#include "platform/scene/asset.h"
#include "platform/scene/template.h"

namespace wf {

class GameSettings : public Asset {
 public:
  /// Unit of displayed speed.
  MeasurementSystem EnumMeasurementSystem = KM;
  /// Every vehicle the game can spawn (templates whose root carries a vehicle body).
  std::vector<AssetRef<Template>> AvailableVehicles;
  void VisitFields(FieldVisitor& f) override;
};

class ResourcesSettings : public Asset {
 public:
  AssetRef<Template> PlayerControllerTemplate;            ///< player rig for desktops and consoles
  AssetRef<Template> PlayerControllerTemplate_ForMobile;  ///< player rig for phones
  AssetRef<Template> DefaultGroundDetection;              ///< ground registry made when a scene has none
  void VisitFields(FieldVisitor& f) override;
};

/// Shard particle templates for breaking lamps and glass.
class EditorHelperSettings : public Asset {
 public:
  AssetRef<Template> MainFrontLightShards, TurnSignalShards, BrakeShards, ReverseShards, GlassShards;
  void VisitFields(FieldVisitor& f) override;
};

class Settings : public Asset {
 public:
  AssetRef<wf::GameSettings> GameSettings;
  AssetRef<wf::ResourcesSettings> ResourcesSettings;
  AssetRef<wf::EditorHelperSettings> EditorHelperSettings;
  void VisitFields(FieldVisitor& f) override;
};

/// The settings accessor: the root asset is loaded on first use and cached per engine.
struct B {
  /// The root asset; nullptr only when the resources have no "Settings" (the game checks
  /// this at start and stops with one error).
  static wf::Settings* Settings();
  static wf::GameSettings* GameSettings();
  static wf::ResourcesSettings* ResourcesSettings();
  static wf::EditorHelperSettings* EditorHelperSettings();
  /// How many times the root asset was read from the resources (for tests).
  static int LoadCount();
};

}  // namespace wf
