// Painting in the showroom and in levels: the colour table, the paintable materials by
// vehicle name and the single-material name tables.
#include <initializer_list>
#include <string_view>

#include "core/user_car_list.h"
#include "frontend/viewer.h"
#include "platform/render/material.h"
#include "platform/scene/engine.h"
#include "platform/store/prefs_store.h"

namespace wf {

namespace {

// Case-sensitive match anywhere in the name: "Truck" is found in "BigTruck2" but not in "truck".
bool Has(const std::string& name, std::string_view part) { return name.find(part) != std::string::npos; }

struct NameIndex {
  std::string_view part;
  int index;
};

// First match wins.
constexpr NameIndex kCarMaterialByName[] = {
    {"Sedan", 0},  {"PBR", 1},        {"Sport", 2},      {"ICC", 5},    {"Motor1", 6},
    {"Motor2", 7}, {"Vehicle_2", 10}, {"Tractor", 11},   {"bike1", 13}, {"xbike", 14},
    {"Car_5", 15}, {"Car_6", 16},     {"Bulldozer", 17},
};
constexpr NameIndex kRimMaterialByName[] = {
    {"Sedan", 0}, {"PBR", 1},    {"Sport", 2},  {"ICC", 5},     {"Vehicle_2", 5}, {"Car_5", 5},
    {"Car_6", 5}, {"Motor1", 6}, {"Motor2", 7}, {"Tractor", 8}, {"bike1", 9},     {"xbike", 9},
};
constexpr std::string_view kColorable[] = {
    "Sedan",   "Motor",    "ICC",   "PBR",   "Sport", "Truck", "xruck",     "vruck",      "Vehicle_2",
    "Tractor", "Camionet", "bike1", "xbike", "Car_5", "Car_6", "Bulldozer", "KX86_Drift",
};

// Paintable vehicles: their body materials (indexes into car_materials) and rim material.
constexpr int kTruckBody[] = {5, 6, 7};
constexpr int kDriftBody[] = {0, 1, 2, 3, 4};
constexpr int kTruckRim = 1, kDriftRim = 0;

// Table order decides when a name holds several parts: "SportSedan" gives 0, since "Sedan" stands
// before "Sport". The -1 for no match becomes nullptr in MaterialAt.
int FirstMatch(std::span<const NameIndex> table, const std::string& name) {
  for (const NameIndex& e : table)
    if (Has(name, e.part)) return e.index;
  return -1;
}

// Writes into the Material objects themselves, so whatever shares one changes colour with it. An
// index outside 0..5 leaves the colours as they are, and null entries, which MaterialAt gives for
// slots the list lacks, are skipped.
void Paint(const std::vector<Material*>& materials, int index) {
  const std::optional<Color> color = Viewer::ColorOf(index);
  if (!color) return;
  for (Material* m : materials)
    if (m) m->color = *color;
}

}  // namespace

std::optional<Color> Viewer::ColorOf(int index) {
  switch (index) {
    case 0:
      return Color(0, 0, 1, 1);
    case 1:
      return Color(0, 1, 0, 1);
    case 2:
      return Color(1, 235.0f / 255.0f, 4.0f / 255.0f, 1);
    case 3:
      return Color(1, 0, 0, 1);
    case 4:
      return Color(0, 0, 0, 1);
    case 5:
      return Color(185.0f / 255.0f, 134.0f / 255.0f, 0, 1);  // #B98600FF
    default:
      return std::nullopt;
  }
}

Material* Viewer::MaterialAt(const std::vector<AssetRef<Material>>& list, int index) const {
  return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].get()
                                                             : nullptr;
}

// Tests "Drift" before "Truck", the reverse of PaintKind. A full name such as "Truck_Drift" gets
// slots 0 to 4 here, while carColor first reduces it to "Truck" and so gets 5 to 7. A name with
// neither part gives an empty list; slots beyond car_materials stay in the result as nullptr.
std::vector<Material*> Viewer::GetMaterialForCarArr(const std::string& name) const {
  std::vector<Material*> out;
  std::span<const int> body;
  if (Has(name, "Drift"))
    body = kDriftBody;
  else if (Has(name, "Truck"))
    body = kTruckBody;
  for (int i : body) out.push_back(MaterialAt(car_materials, i));
  return out;
}

std::vector<Material*> Viewer::GetMaterialForRimArr(const std::string& name) const {
  std::vector<Material*> out;
  if (Has(name, "Truck"))
    out.push_back(MaterialAt(car_rims_materials, kTruckRim));
  else if (Has(name, "Drift"))
    out.push_back(MaterialAt(car_rims_materials, kDriftRim));
  return out;
}

Material* Viewer::GetMaterialForCar(const std::string& name) const {
  return MaterialAt(car_materials, FirstMatch(kCarMaterialByName, name));
}

Material* Viewer::GetMaterialForCarRim(const std::string& name) const {
  return MaterialAt(car_rims_materials, FirstMatch(kRimMaterialByName, name));
}

// Wider than PaintKind: "Sedan" passes here, yet PaintKind returns empty for it, and the paint
// toggles go by PaintKind and the user-car slots instead.
bool Viewer::CanColor(const std::string& name) {
  for (std::string_view part : kColorable)
    if (Has(name, part)) return true;
  return false;
}

// The paint kind of a vehicle: "Truck" wins over "Drift" for a name that has both.
std::string Viewer::PaintKind(const std::string& name) {
  if (Has(name, "Truck")) return "Truck";
  if (Has(name, "Drift")) return "Drift";
  return {};
}

// Collects the slots of every entry with this name, in list order; the result holds plain
// pointers, meant for use at once as carColor does.
std::vector<Material*> Viewer::UserCarPaint(const std::string& name) const {
  std::vector<Material*> out;
  for (const UserCarEntry& car : UserCarList(engine()))
    if (car.name == name)
      for (const auto& m : car.paint) out.push_back(m.get());
  return out;
}

std::vector<Material*> Viewer::UserCarRims(const std::string& name) const {
  std::vector<Material*> out;
  for (const UserCarEntry& car : UserCarList(engine()))
    if (car.name == name)
      for (const auto& m : car.rims) out.push_back(m.get());
  return out;
}

// The choice is stored before any check, so it is kept even when the vehicle takes no paint.
// Viewer::Start passes 2 when nothing is stored, which also writes that default. Painting needs
// activeObjectName, so Start looks up the player's car first.
void Viewer::carColor(int index) {
  engine().Prefs().SetInt("car", index);
  if (activeObjectName.empty()) return;
  if (const std::string kind = PaintKind(activeObjectName); !kind.empty())
    Paint(GetMaterialForCarArr(kind), index);
  else
    Paint(UserCarPaint(activeObjectName), index);
}

// Works as carColor does, with the rim slots and the "rim" key; Start's default here is 1.
void Viewer::carRimColor(int index) {
  engine().Prefs().SetInt("rim", index);
  if (activeObjectName.empty()) return;
  if (const std::string kind = PaintKind(activeObjectName); !kind.empty())
    Paint(GetMaterialForRimArr(kind), index);
  else
    Paint(UserCarRims(activeObjectName), index);
}

}  // namespace wf
