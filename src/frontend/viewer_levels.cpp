// The showroom's level buttons: which build scene each of the five loads, by vehicle, and the
// name and picture each shows.
#include <algorithm>
#include <filesystem>

#include "core/user_car_list.h"
#include "frontend/level_picture.h"
#include "frontend/viewer.h"
#include "platform/render/texture.h"
#include "platform/render/texture_file.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/graphic.h"

namespace wf {

namespace {
/// Keeps the previous choice.
constexpr int kKeep = -1;

/// Build scenes of buttons 1..5 per vehicle of the line-up, from vehicle 0; vehicles past the
/// table take its last row.
constexpr int kLevelTable[][5] = {
    {2, 3, 4, 5, 6},              // 0
    {4, 5, 4, 5, 6},              // 1
    {2, 3, 4, 5, 6},              // 2
    {2, 3, 4, 5, 6},              // 3
    {2, 3, 4, 5, 6},              // 4
    {2, 3, 4, 5, 6},              // 5
    {2, 3, 4, 5, 6},              // 6
    {2, 3, 38, 39, 40},           // 7
    {2, 3, 42, 42, 43},           // 8
    {2, 3, 13, 14, 36},           // 9
    {2, 3, 46, 47, 48},           // 10
    {2, 3, 50, 51, 52},           // 11
    {2, 3, 26, 27, 28},           // 12
    {2, 3, 31, 32, 33},           // 13
    {2, 3, 9, 10, 34},            // 14
    {2, 3, 17, 18, 35},           // 15
    {2, 3, 54, 55, 56},           // 16
    {2, 3, kKeep, kKeep, kKeep},  // 17 and above
};
// Eighteen rows, so the last index is 17; a row appended to the table becomes the new fallback in
// LevelTarget.
constexpr int kRows = static_cast<int>(sizeof(kLevelTable) / sizeof(kLevelTable[0]));
}  // namespace

// The player's own cars stand after the built-in line-up, so their raw index would pick an
// unrelated row; a name match sends them to row 0 instead. Other vehicles keep activeObjectIdx,
// which LevelTarget brings into range.
int Viewer::LevelRow() const {
  for (const UserCarEntry& car : UserCarList(engine()))
    if (car.name == activeObjectName) return 0;
  return activeObjectIdx;
}

int Viewer::LevelTarget(int vehicleIndex, int button, int current) {
  if (button < 1 || button > 5) return current;
  // A negative index falls to the last row too, not to row 0. Vehicle 20 takes row 17: button 1
  // loads scene 2, while button 3 finds kKeep and returns `current`.
  const int row = vehicleIndex < 0 || vehicleIndex >= kRows ? kRows - 1 : vehicleIndex;
  const int target = kLevelTable[row][button - 1];
  return target == kKeep ? current : target;
}

namespace {
struct PictureFolder {
  std::string path;
};
}  // namespace

void Viewer::SetLevelPictureFolder(Engine& engine, std::string folder) {
  engine.Statics<PictureFolder>().path = std::move(folder);
}

const std::string& Viewer::LevelPictureFolder(Engine& engine) { return engine.Statics<PictureFolder>().path; }

void Viewer::ShowLevelChoices() {
  SceneManager& scenes = engine().Scenes();
  const std::string& folder = LevelPictureFolder(engine());
  for (int button = 1; button <= 5; ++button) {
    const size_t i = static_cast<size_t>(button - 1);
    // Passing -1 as the current choice makes a kept level come out negative: row 17, button 3 gets
    // an empty name, the caption "Level 3" and no picture.
    const int target = LevelTarget(LevelRow(), button, -1);
    const std::string name = target >= 0 ? scenes.SceneNameAt(target) : "";
    if (i < levelCaptions.size())
      if (Text* caption = levelCaptions[i].Get())
        caption->SetText(name.empty() ? "Level " + std::to_string(button) : scenes.SceneTitleAt(target));
    if (i >= levelPictures.size() || !levelPictures[i]) continue;
    Image* picture = levelPictures[i].Get();
    std::shared_ptr<Texture> texture;
    if (!name.empty() && !folder.empty()) {
      auto known =
          std::find_if(pictures_.begin(), pictures_.end(), [&](const auto& p) { return p.first == name; });
      // Pictures are cached by scene name alone, so a folder set after a scene's picture was
      // looked up does not change that picture.
      if (known == pictures_.end()) {
        pictures_.emplace_back(name, LoadPngTexture(LevelPictureFile(folder, name)));
        // Taken afresh because emplace_back may reallocate the vector and invalidate the old
        // iterator.
        known = pictures_.end() - 1;
      }
      texture = known->second;
    }
    picture->SetSprite(texture);
    // Hides an image without a texture and shows it again once a later vehicle's level has one.
    picture->object().SetActive(texture != nullptr);
  }
}

}  // namespace wf
