// Materials and per-renderer property blocks.
//
// A Material is a shared asset: changing it changes every renderer that uses it (the showroom
// paints cars that way). Renderer::GetMaterials() hands out per-renderer copies instead. A
// MaterialPropertyBlock overrides named values for one renderer without copying anything
// (lamps fade "_EmissionColor" through one).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/math/color.h"
#include "platform/math/vec.h"
#include "platform/scene/asset.h"

namespace wf {

class Texture;
class FieldVisitor;

/// Process-wide id of a property name ("_EmissionColor"); the same name always gives the
/// same id. Well-known names have fixed ids.
int PropertyId(std::string_view name);
namespace prop {
inline constexpr int kColor = 0;          ///< "_Color", the base colour
inline constexpr int kEmissionColor = 1;  ///< "_EmissionColor"
inline constexpr int kMetallic = 2;       ///< "_Metallic"
inline constexpr int kSmoothness = 3;     ///< "_Glossiness" (alias "_Smoothness")
}  // namespace prop

enum class BlendMode { Opaque = 0, Transparent = 1, Additive = 2 };
/// Last member, for authored values (fields.h).
constexpr int AuthoredEnumLast(BlendMode) { return static_cast<int>(BlendMode::Additive); }

class Material : public Asset {
 public:
  /// Base colour (sRGB-authored, alpha used by transparent materials).
  Color color = Color::White();
  /// Emitted light added after lighting, sRGB-authored, may exceed 1 for glow.
  Color emissionColor = Color::Black();
  float metallic = 0.0f;    ///< 0..1
  float smoothness = 0.3f;  ///< 0..1, sharpness and strength of highlights
  AssetRef<Texture> mainTexture;
  Vec2 tiling{1, 1};
  Vec2 offset{0, 0};
  BlendMode blend = BlendMode::Opaque;
  bool doubleSided = false;
  /// Ignores lights: colour and emission only (sky props, lamp glass glow).
  bool unlit = false;
  bool castShadows = true;

  Material() = default;
  Material(const Material&) = default;
  Material& operator=(const Material&) = default;

  void SetColor(std::string_view name, const Color& c) { SetColor(PropertyId(name), c); }
  void SetColor(int id, const Color& c);
  Color GetColor(std::string_view name) const { return GetColor(PropertyId(name)); }
  Color GetColor(int id) const;
  bool HasColor(int id) const;
  void SetFloat(std::string_view name, float v) { SetFloat(PropertyId(name), v); }
  void SetFloat(int id, float v);
  float GetFloat(std::string_view name) const { return GetFloat(PropertyId(name)); }
  float GetFloat(int id) const;

  /// Copy for one renderer, named "<name> (Instance)".
  std::shared_ptr<Material> Clone() const;
  const std::string& Name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }

  void VisitFields(FieldVisitor& f) override;

 private:
  std::string name_;
  std::map<int, Color> colors_;
  std::map<int, float> floats_;
};

class MaterialPropertyBlock {
 public:
  void SetColor(std::string_view name, const Color& c) { colors_[PropertyId(name)] = c; }
  void SetColor(int id, const Color& c) { colors_[id] = c; }
  void SetFloat(std::string_view name, float v) { floats_[PropertyId(name)] = v; }
  void SetFloat(int id, float v) { floats_[id] = v; }
  /// The value stored under id, or `fallback`.
  Color GetColor(int id, const Color& fallback = Color::Black()) const;
  float GetFloat(int id, float fallback = 0.0f) const;
  bool HasColor(int id) const { return colors_.count(id) != 0; }
  bool HasFloat(int id) const { return floats_.count(id) != 0; }
  bool IsEmpty() const { return colors_.empty() && floats_.empty(); }
  void Clear() {
    colors_.clear();
    floats_.clear();
  }

 private:
  std::map<int, Color> colors_;
  std::map<int, float> floats_;
};

}  // namespace wf
