// Field reflection: a component or record declares its authored fields once,
//
//   void Wheel::VisitFields(FieldVisitor& f) {
//     MoveableDO::VisitFields(f);
//     f("SteerPercent", SteerPercent);
//     f("WheelView", WheelView);   // Ref<Object>: a path inside the file
//   }
//
// and the same declaration serves loading from JSON, copying templates and inspecting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/curve.h"
#include "platform/math/quat.h"
#include "platform/math/vec.h"
#include "platform/scene/asset.h"
#include "platform/scene/ref.h"

namespace wf {

class Object;
class Component;

/// A set of physics layers: bit n stands for layer n.
struct LayerSet {
  uint32_t bits = 0;
  constexpr LayerSet() = default;
  constexpr explicit LayerSet(uint32_t b) : bits(b) {}
  static constexpr LayerSet All() { return LayerSet(0xffffffffu); }
  static constexpr LayerSet Of(int layer) { return LayerSet(1u << (layer & 31)); }
  constexpr bool Contains(int layer) const { return (bits >> (layer & 31)) & 1u; }
  constexpr bool operator==(const LayerSet&) const = default;
};

namespace detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {
  using Target = T;
};
template <class T, class = void>
struct HasEnumLast : std::false_type {};
template <class T>
struct HasEnumLast<T, std::void_t<decltype(AuthoredEnumLast(std::declval<T>()))>> : std::true_type {};
template <class T, class = void>
struct HasVisitFields : std::false_type {};
template <class T>
struct HasVisitFields<
    T, std::void_t<decltype(std::declval<T&>().VisitFields(std::declval<class FieldVisitor&>()))>>
    : std::true_type {};
}  // namespace detail

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  template <class T>
  void operator()(const char* name, T& value) {
    if constexpr (std::is_same_v<T, bool>)
      Bool(name, value);
    else if constexpr (std::is_enum_v<T>) {
      // An authored enum names its last member beside its declaration, found by argument
      // lookup: `constexpr int AuthoredEnumLast(MeasurementSystem) { return Mile; }`. Members
      // run from 0 to it, so a file cannot store a value the code has no case for.
      static_assert(detail::HasEnumLast<T>::value, "an authored enum needs AuthoredEnumLast()");
      int v = static_cast<int>(value);
      Enum(name, v, static_cast<int>(AuthoredEnumLast(T{})));
      value = static_cast<T>(v);
    } else if constexpr (std::is_same_v<T, int>)
      Int(name, value);
    else if constexpr (std::is_same_v<T, float>)
      Float(name, value);
    else if constexpr (std::is_same_v<T, double>) {
      float v = static_cast<float>(value);
      Float(name, v);
      value = v;
    } else if constexpr (std::is_same_v<T, std::string>)
      String(name, value);
    else if constexpr (std::is_same_v<T, Vec2>)
      Floats(name, &value.x, 2);
    else if constexpr (std::is_same_v<T, Vec3>)
      Floats(name, &value.x, 3);
    else if constexpr (std::is_same_v<T, Vec4>)
      Floats(name, &value.x, 4);
    else if constexpr (std::is_same_v<T, Color>)
      ColorField(name, value);
    else if constexpr (std::is_same_v<T, Quat>)
      Rotation(name, value);
    else if constexpr (std::is_same_v<T, Curve>)
      CurveField(name, value);
    else if constexpr (std::is_same_v<T, LayerSet>)
      Mask(name, value.bits);
    else if constexpr (detail::IsRef<T>::value)
      RefValue(name, value);
    else if constexpr (detail::IsShared<T>::value)
      AssetValue(name, value);
    else if constexpr (detail::IsVector<T>::value)
      ListValue(name, value);
    else if constexpr (detail::HasVisitFields<T>::value) {
      if (BeginStruct(name)) {
        value.VisitFields(*this);
        EndStruct();
      }
    } else {
      static_assert(sizeof(T) == 0, "unsupported authored field type");
    }
  }

  // Leaves. A reader writes into the value, a writer reads it; a field absent from the data
  // keeps its value.
  virtual void Bool(const char* name, bool& v) = 0;
  virtual void Int(const char* name, int& v) = 0;
  virtual void Float(const char* name, float& v) = 0;
  /// An enum stored as its number, 0..last; visitors that do not check ranges see an Int.
  virtual void Enum(const char* name, int& v, int last) {
    (void)last;
    Int(name, v);
  }
  virtual void String(const char* name, std::string& v) = 0;
  virtual void Floats(const char* name, float* v, int count) = 0;
  virtual void ColorField(const char* name, Color& v) = 0;
  virtual void Rotation(const char* name, Quat& v) = 0;
  virtual void CurveField(const char* name, Curve& v) = 0;
  virtual void Mask(const char* name, uint32_t& bits) = 0;
  /// A reference to an object, or to a component when resolve is given (it picks the
  /// component of the field's type on an object). object/component hold the current target.
  virtual void Reference(const char* name, Object*& object, Component*& component,
                         Component* (*resolve)(Object&)) = 0;
  /// An asset by path; accepts tells whether a loaded asset has the field's type.
  virtual void AssetPath(const char* name, std::shared_ptr<Asset>& asset, bool (*accepts)(const Asset&)) = 0;
  /// Structs: false skips the struct (absent in the data).
  virtual bool BeginStruct(const char* name) = 0;
  virtual void EndStruct() = 0;
  /// Lists: returns the number of elements the data has (a reader) or `size` (a writer);
  /// the caller resizes, then visits each element between BeginElement and EndElement.
  virtual size_t BeginList(const char* name, size_t size) = 0;
  virtual void BeginElement(size_t index) = 0;
  virtual void EndElement() = 0;
  virtual void EndList() = 0;
  /// Name used for list elements (leaves inside a list are visited with this name).
  static constexpr const char* kElement = "";

 private:
  template <class T>
  void RefValue(const char* name, Ref<T>& ref) {
    Object* o = nullptr;
    Component* c = nullptr;
    if constexpr (std::is_same_v<T, Object>) {
      o = ref.Get();
      Reference(name, o, c, nullptr);
      ref = o;
    } else {
      c = ref.Get();
      o = c ? &ComponentObject(*c) : nullptr;
      Reference(name, o, c, [](Object& obj) -> Component* { return FindOn<T>(obj); });
      ref = dynamic_cast<T*>(c);
    }
  }
  template <class T>
  void AssetValue(const char* name, std::shared_ptr<T>& value) {
    static_assert(std::is_base_of_v<Asset, T>, "shared_ptr fields must hold assets");
    std::shared_ptr<Asset> a = value;
    AssetPath(name, a, [](const Asset& x) { return dynamic_cast<const T*>(&x) != nullptr; });
    value = std::dynamic_pointer_cast<T>(a);
  }
  template <class V>
  void ListValue(const char* name, V& list) {
    const size_t n = BeginList(name, list.size());
    list.resize(n);
    for (size_t i = 0; i < n; ++i) {
      BeginElement(i);
      (*this)(kElement, list[i]);
      EndElement();
    }
    EndList();
  }
  static Object& ComponentObject(Component& c);
  template <class T>
  static Component* FindOn(Object& obj);
};

}  // namespace wf

#include "platform/scene/component.h"

namespace wf {
inline Object& FieldVisitor::ComponentObject(Component& c) { return c.object(); }
template <class T>
Component* FieldVisitor::FindOn(Object& obj) {
  return obj.GetComponent<T>();
}
}  // namespace wf
