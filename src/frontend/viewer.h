// The showroom: one vehicle of an authored line-up on show at a time under a spot light;
// the player steps through the line-up, paints the body and rims of the paintable vehicles
// in one of six colours and picks one of five levels, which is recorded ("car_selected",
// "car", "rim") and loaded through the loader scene (build index 1).
//
// The same component sits on the game controller's object in the levels with isGame set:
// there it only repaints the player's car with the stored colours before the first frame.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frontend/button_call.h"
#include "platform/math/color.h"
#include "platform/math/quat.h"
#include "platform/math/vec.h"
#include "platform/os/notifications.h"
#include "platform/scene/asset.h"
#include "platform/scene/ref.h"

namespace wf {

class Button;
class Image;
class Texture;
class Light;
class Material;
class Text;
class AsyncOperation;

class Viewer : public ButtonHandlers {
 public:
  /// Colour of a picker swatch by index 0..5: blue, green, yellow, red, black and a dark
  /// gold; none for other indexes.
  static std::optional<Color> ColorOf(int index);

  // Authored.
  /// false: the showroom; true: repaints the player's car in a level.
  bool isGame = false;
  /// The vehicle line-up, in display order.
  std::vector<Ref<Object>> objects;
  /// When set, its children join the line-up after `objects`, in order: adding a vehicle to
  /// the showroom is adding a child.
  Ref<Object> lineup;
  float cameraDistance = 15.0f;
  /// Body and rim materials; see GetMaterialForCarArr and GetMaterialForRimArr.
  std::vector<AssetRef<Material>> car_materials;
  std::vector<AssetRef<Material>> car_rims_materials;
  Ref<Light> lightSpot;
  /// The body and rim colour pickers and their toggles' captions, whose outline colour shows
  /// the picker's state (white open, green closed).
  Ref<Object> colorChassis, colorWheels;
  Ref<Text> colorChassisText, colorWheelsText;
  /// The toggles that open the pickers: not interactable while the vehicle on display
  /// cannot be painted.
  Ref<Button> colorChassisButton, colorWheelsButton;
  /// The level selection panel.
  Ref<Object> levels;
  /// Per level button (1..5): the caption that names the level it loads and the image that
  /// shows its picture (optional each).
  std::vector<Ref<Text>> levelCaptions;
  std::vector<Ref<Image>> levelPictures;
  /// Caption that shows the vehicle on display, when set.
  Ref<Text> nameOfCar;
  /// When set, tells the player that the vehicle on display cannot be painted (its text is
  /// shown only for such vehicles).
  Ref<Object> paintHint;
  // Display settings kept with the showroom's data; nothing reads them.
  float turnAnglePerSecond = 90.0f;
  Vec3 cameraOffset{0, 1, 0};

  // Run time.
  int activeObjectIdx = 0;
  /// Object name of the shown vehicle (in a level, of the player's car).
  std::string activeObjectName;
  /// The return reminder sent at this start, if one was; its fixed id.
  std::optional<Notification> notification;
  int notificationId = 10000;
  Quat originalRotation;
  int totalVertexCount = 0, totalTriangles = 0, lodCount = 0, meshCount = 0;
  /// The held-back scene load of loadSceneA.
  std::shared_ptr<AsyncOperation> async;

  // Button handlers.
  void Next();
  void Previous();
  /// Stores `index` under "car" and paints the shown vehicle's body (0..5; other indexes
  /// paint nothing).
  void carColor(int index);
  /// Stores `index` under "rim" and paints the shown vehicle's rims.
  void carRimColor(int index);
  void toggleColorChassis();
  void toggleColorWheels();
  /// Stores the shown vehicle under "car_selected" and shows or hides the level panel.
  void StartGG();
  void Level1() { LoadLevelButton(1); }
  void Level2() { LoadLevelButton(2); }
  void Level3() { LoadLevelButton(3); }
  void Level4() { LoadLevelButton(4); }
  void Level5() { LoadLevelButton(5); }
  /// The level list's derby: the arena with kDerbyOpponents opponents.
  void Derby();
  static constexpr const char* kDerbyLevel = "arena";
  static constexpr int kDerbyOpponents = 10;

  /// Build index that level button `button` (1..5) loads for vehicle `vehicleIndex`, or
  /// `current` when that button keeps the previous choice.
  static int LevelTarget(int vehicleIndex, int button, int current);
  /// Where the levels' pictures are ("<folder>/<scene name>.png"); none set: no pictures.
  static void SetLevelPictureFolder(Engine& engine, std::string folder);
  static const std::string& LevelPictureFolder(Engine& engine);
  /// Names and pictures of the levels the five buttons load for the vehicle on display.
  void ShowLevelChoices();

  // Paintable materials by vehicle name: indexes into car_materials and car_rims_materials.
  std::vector<Material*> GetMaterialForCarArr(const std::string& name) const;
  std::vector<Material*> GetMaterialForRimArr(const std::string& name) const;
  /// Single-material lookups by name ("Sedan", "Tractor", ...); nullptr when none.
  Material* GetMaterialForCar(const std::string& name) const;
  Material* GetMaterialForCarRim(const std::string& name) const;
  static bool CanColor(const std::string& name);
  /// "Truck" or "Drift", the paint a vehicle of that name takes ("Truck" first); empty
  /// when it cannot be painted.
  static std::string PaintKind(const std::string& name);
  /// The paint slots of the player's own car of that name; empty for any other vehicle.
  std::vector<Material*> UserCarPaint(const std::string& name) const;
  /// Its rim paint slots (the wheels' materials it names); empty for any other vehicle.
  std::vector<Material*> UserCarRims(const std::string& name) const;
  /// The level-table row of the vehicle on show: the player's own cars take the sedan's.
  int LevelRow() const;
  /// The name the showroom shows for a vehicle: its authored display name, else its
  /// object's name.
  static std::string ShownName(const Object& vehicle);

  /// Routines no part of the showroom starts: a held-back additive load of the loader
  /// scene, and a delayed load through the SceneLoaderAdditive on this object.
  FrameTask loadSceneA();
  FrameTask loadLevelx();

  /// The shown vehicle's size value (cameraDistance when it was shown).
  float Size() const { return size_; }

  std::span<const ButtonHandler> Handlers() const override;
  void VisitFields(FieldVisitor& f) override;
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void SetActiveObject(Object& go);
  void Step(int delta);
  void ResetLight();
  void LoadLevelButton(int button);
  void ToggleWithCaption(const Ref<Object>& picker, const Ref<Text>& caption, bool paintable);
  /// Enables the paint toggles for a paintable vehicle; for any other closes the pickers and
  /// greys the toggles out.
  void ShowPaintable(bool paintable);
  FrameTask doLight();
  Material* MaterialAt(const std::vector<AssetRef<Material>>& list, int index) const;

  float size_ = 0.0f;
  /// Pictures read so far, by scene name (a missing file is remembered as none).
  std::vector<std::pair<std::string, std::shared_ptr<Texture>>> pictures_;
};

}  // namespace wf
