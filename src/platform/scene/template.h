// Templates: object trees authored in a file, copied into a scene with Instantiate.
#pragma once

#include <memory>
#include <string>

#include "platform/math/quat.h"
#include "platform/math/vec.h"
#include "platform/scene/asset.h"

namespace wf {

class Object;
struct TemplateData;

class Template : public Asset {
 public:
  Template();
  ~Template() override;
  const TemplateData& Data() const { return *data_; }
  TemplateData& MutableData() { return *data_; }
  /// Name of the template's root object.
  const std::string& RootName() const;

 private:
  std::unique_ptr<TemplateData> data_;
};

/// Copies a template into the active scene (or under parent); creation steps (Awake,
/// OnEnable) run before it returns. nullptr, with one logged error, when the template's
/// data is bad.
Object* Instantiate(const Template& t, Object* parent = nullptr);
Object* Instantiate(const Template& t, const Vec3& position, const Quat& rotation, Object* parent = nullptr);
/// Copies a live object and its subtree: authored fields are copied, references inside the
/// copied tree point at the copies, references outside keep their targets.
Object* Instantiate(Object& original, Object* parent = nullptr);
Object* Instantiate(Object& original, const Vec3& position, const Quat& rotation, Object* parent = nullptr);

}  // namespace wf
