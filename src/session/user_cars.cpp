/*
 * Turns each subfolder of a cars folder into a vehicle template the game can offer. LoadUserCars
 * takes the folders in name order and passes each new one to LoadOne, which checks the files,
 * reads car.json, builds the car from its model and registers it. When game settings exist, the
 * car joins both AvailableVehicles and UserCarList, and the shared template pointer ties the two
 * entries together. The lookup functions compare that pointer to convert between names and vehicle
 * indices.
 */
#include "session/user_cars.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/settings.h"
#include "core/user_car_list.h"
#include "platform/log/log.h"
#include "platform/os/user_dirs.h"
#include "platform/render/gltf_nodes.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/scene_json.h"
#include "session/user_car_builder.h"
#include "session/user_car_config.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// The built-in car whose sounds, effects, steering feel and damage tuning user cars borrow.
constexpr const char* kRigTemplate = "templates/vehicles/sedan.json";
// In bytes; a file of exactly 65536 still passes.
constexpr uintmax_t kMaxCarJson = 64 * 1024;

/// Whether `file` is a regular file inside `folder` once links are followed.
bool InsideFolder(const fs::path& folder, const fs::path& file) {
  std::error_code ec;
  const fs::path realFolder = fs::canonical(folder, ec);
  if (ec) return false;
  const fs::path realFile = fs::canonical(file, ec);
  if (ec || !fs::is_regular_file(realFile, ec)) return false;
  // The parent must be the folder itself, so a link to a file in a subfolder is refused, while a
  // link to another file directly in the folder passes. Resolving the folder too keeps this
  // working when the car folder is itself a link.
  return realFile.parent_path() == realFolder;
}

bool LoadOne(Engine& engine, const fs::path& folder, const std::string& name, const nlohmann::json& rig,
             std::string& error) {
  std::error_code ec;
  fs::path model = folder / "car.gltf";
  // car.gltf wins when both exist. symlink_status looks at the link itself, so a dangling car.gltf
  // link counts as present and is refused below instead of falling back to car.glb.
  if (!fs::exists(fs::symlink_status(model, ec))) model = folder / "car.glb";
  if (!fs::exists(fs::symlink_status(model, ec))) {
    error = (folder / "car.gltf").string() + ": file not found (a car folder holds car.gltf or car.glb)";
    return false;
  }
  if (!InsideFolder(folder, model)) {
    error = model.string() + ": not a file inside the car's folder";
    return false;
  }
  UserCarConfig config;
  const fs::path specPath = folder / "car.json";
  if (fs::exists(fs::symlink_status(specPath, ec))) {
    if (!InsideFolder(folder, specPath)) {
      error = specPath.string() + ": not a file inside the car's folder";
      return false;
    }
    // Tested before the file is read into memory. If the size cannot be read, file_size returns
    // the largest uintmax_t, so that case is refused here too.
    if (fs::file_size(specPath, ec) > kMaxCarJson) {
      error = specPath.string() + ": file is too large";
      return false;
    }
    std::ifstream in(specPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions turned off, bad syntax gives a discarded value instead of a throw.
    const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    std::string why;
    if (j.is_discarded())
      why = "malformed JSON";
    else
      ParseUserCarConfig(j, config, why);
    // The parser's result shows up here only through `why`, so each of its failure paths must set
    // a message.
    if (!why.empty()) {
      error = specPath.string() + ": " + why;
      return false;
    }
  }
  std::vector<GltfNode> nodes = LoadGltfNodes(model.string(), model.string(), error);
  if (nodes.empty()) {
    if (error.empty()) error = model.string() + ": has no named nodes";
    return false;
  }
  UserCarBuild build;
  std::string why;
  if (!BuildUserCar(engine.Assets(), name, std::move(nodes), config, rig, build, why)) {
    error = model.string() + ": " + why;
    return false;
  }
  auto car = std::make_shared<Template>();
  car->MutableData().root = std::move(build.root);
  // A store key made from the folder name, not the path of the car.json read above: folder "coupe"
  // gives "usercars/coupe.json".
  const std::string path = "usercars/" + name + ".json";
  car->MutableData().file = path;
  engine.Assets().Add(path, car);
  if (GameSettings* settings = B::GameSettings()) settings->AvailableVehicles.push_back(car);
  UserCarList(engine).push_back({name, car, std::move(build.paint), std::move(build.rims)});
  return true;
}

}  // namespace

// Returns an empty string when there is no user data folder, which LoadUserCars treats as having
// no cars.
std::string UserCarsFolder() {
  const std::string data = UserDataFolder();
  return data.empty() ? "" : data + "/cars";
}

int LoadUserCars(Engine& engine, const std::string& carsFolder, std::vector<std::string>* errors) {
  std::error_code ec;
  if (carsFolder.empty() || !fs::is_directory(carsFolder, ec)) return 0;
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(carsFolder, ec))
    if (e.is_directory(ec) && e.path().filename().string()[0] != '.')
      names.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting gives the cars a repeatable order in the vehicle list.
  std::sort(names.begin(), names.end());
  auto rig = engine.Assets().Load<Template>(kRigTemplate);
  int loaded = 0;
  for (const std::string& name : names) {
    std::string error;
    // A repeated call adds only new folders and counts only those; a car already listed is not
    // read again, even if its files changed.
    if (UserCarIndex(engine, name) >= 0) continue;  // already loaded
    bool ok = false;
    if (!rig)
      error = std::string(kRigTemplate) + ": the rig user cars are built on cannot be loaded";
    else
      ok = LoadOne(engine, fs::path(carsFolder) / name, name, rig->Data().root, error);
    if (ok) {
      ++loaded;
      continue;
    }
    // One bad car is reported and skipped, and the loop goes on with the rest.
    log::Error("User car left out: {0}", error);
    if (errors) errors->push_back(error);
  }
  return loaded;
}

// Finds the entry by name, then searches AvailableVehicles for the same template pointer. The
// result is a position in AvailableVehicles, not in UserCarList, or -1 when either search fails.
int UserCarIndex(Engine& engine, const std::string& name) {
  GameSettings* settings = B::GameSettings();
  if (!settings) return -1;
  for (const UserCarEntry& e : UserCarList(engine)) {
    if (e.name != name) continue;
    const auto& list = settings->AvailableVehicles;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == e.car) return static_cast<int>(i);
  }
  return -1;
}

// The reverse of UserCarIndex; a built-in car or an index out of range gives an empty string.
std::string UserCarNameAt(Engine& engine, int index) {
  GameSettings* settings = B::GameSettings();
  if (!settings || index < 0 || index >= static_cast<int>(settings->AvailableVehicles.size())) return "";
  const auto& car = settings->AvailableVehicles[static_cast<size_t>(index)];
  for (const UserCarEntry& e : UserCarList(engine))
    if (e.car == car) return e.name;
  return "";
}

int BuiltInCarCount(Engine& engine) {
  GameSettings* settings = B::GameSettings();
  if (!settings) return 0;
  // Seven available vehicles with two user cars give five. This relies on every UserCarList entry
  // also being in AvailableVehicles, as the subtraction is unsigned.
  return static_cast<int>(settings->AvailableVehicles.size() - UserCarList(engine).size());
}

}  // namespace wf
