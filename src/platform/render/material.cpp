/*
 * Maps property names to integer ids and stores material values under them. Material sends the
 * well-known ids to its public fields and other ids to its maps, so access by name, by id and by
 * field reach the same value. MaterialPropertyBlock looks values up in its own maps and returns
 * the caller's fallback on a miss.
 */
#include "platform/render/material.h"

#include <mutex>
#include <unordered_map>

#include "platform/render/texture.h"
#include "platform/scene/fields.h"

namespace wf {

int PropertyId(std::string_view name) {
  static std::mutex mu;
  static std::unordered_map<std::string, int> ids = {{"_Color", prop::kColor},
                                                     {"_EmissionColor", prop::kEmissionColor},
                                                     {"_Metallic", prop::kMetallic},
                                                     {"_Glossiness", prop::kSmoothness},
                                                     {"_Smoothness", prop::kSmoothness}};
  // New names count up from 16, clear of the fixed ids 0 to 3: the first unknown name gets 16, the
  // next 17, and asking again for the first still gives 16.
  static int next = 16;
  // The table and the counter are shared by all callers, so lookup and insertion happen under one
  // lock.
  std::lock_guard<std::mutex> lock(mu);
  auto [it, added] = ids.try_emplace(std::string(name), next);
  if (added) ++next;
  return it->second;
}

void Material::SetColor(int id, const Color& c) {
  if (id == prop::kColor)
    color = c;
  else if (id == prop::kEmissionColor)
    emissionColor = c;
  else
    colors_[id] = c;
}

Color Material::GetColor(int id) const {
  if (id == prop::kColor) return color;
  if (id == prop::kEmissionColor) return emissionColor;
  auto it = colors_.find(id);
  return it == colors_.end() ? Color::Clear() : it->second;
}

bool Material::HasColor(int id) const {
  // The two built-in colours count as present even if never set.
  return id == prop::kColor || id == prop::kEmissionColor || colors_.count(id) != 0;
}

void Material::SetFloat(int id, float v) {
  if (id == prop::kMetallic)
    metallic = v;
  else if (id == prop::kSmoothness)
    smoothness = v;
  else
    floats_[id] = v;
}

float Material::GetFloat(int id) const {
  if (id == prop::kMetallic) return metallic;
  if (id == prop::kSmoothness) return smoothness;
  auto it = floats_.find(id);
  return it == floats_.end() ? 0.0f : it->second;
}

std::shared_ptr<Material> Material::Clone() const {
  auto m = std::make_shared<Material>(*this);
  m->SetPath("");
  // Reads this material's path, since the copy's was just cleared. An unnamed material at "a.mat"
  // yields "a.mat (Instance)".
  const std::string base = name_.empty() ? Path() : name_;
  m->name_ = base + " (Instance)";
  return m;
}

void Material::VisitFields(FieldVisitor& f) {
  f("Color", color);
  f("EmissionColor", emissionColor);
  f("Metallic", metallic);
  f("Smoothness", smoothness);
  f("Texture", mainTexture);
  f("Tiling", tiling);
  f("Offset", offset);
  f("Blend", blend);
  f("DoubleSided", doubleSided);
  f("Unlit", unlit);
  f("CastShadows", castShadows);
}

Color MaterialPropertyBlock::GetColor(int id, const Color& fallback) const {
  auto it = colors_.find(id);
  return it == colors_.end() ? fallback : it->second;
}

float MaterialPropertyBlock::GetFloat(int id, float fallback) const {
  auto it = floats_.find(id);
  return it == floats_.end() ? fallback : it->second;
}

}  // namespace wf
