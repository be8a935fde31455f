// The player's own cars: each a folder under the data folder's wreckfield/cars/ holding
// car.gltf (or car.glb) and, optionally, car.json. Every good car becomes a vehicle template
// registered as "usercars/<folder>.json" and joins the game settings' vehicle list after the
// built-in ones, so the showroom, levels, crash tests and the derby spawn it like any other.
// A bad folder is logged in one line naming its file and what is wrong, and left out.
//
// Nothing is read outside a car's folder: its files must be plain files inside it (a link
// pointing elsewhere is refused) and the model's own references obey the glTF loader's rule.
#pragma once

#include <string>
#include <vector>

namespace wf {

class Engine;

/// "<data folder>/cars", or "" when there is no data folder.
std::string UserCarsFolder();

/// Loads every car folder under `carsFolder` in name order; returns how many joined the
/// vehicle list. Each refused folder adds one line to `errors` (when given) and to the log.
int LoadUserCars(Engine& engine, const std::string& carsFolder, std::vector<std::string>* errors = nullptr);

/// The vehicle-list index of the user car in folder `name`, or -1.
int UserCarIndex(Engine& engine, const std::string& name);

/// The folder name of the user car at vehicle-list index `index`; "" for a built-in car.
std::string UserCarNameAt(Engine& engine, int index);

/// How many vehicles of the list are built in (the user cars follow them).
int BuiltInCarCount(Engine& engine);

}  // namespace wf
