// Hierarchy helpers.
#pragma once

#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace wf {

struct TransformExtensions {
  /// Sets the y of an interface element's anchored position, keeping its x.
  /// (Any element type with AnchoredPosition/SetAnchoredPosition, normally RectTransform.)
  template <class RectTransformT>
  static void SetAnchoredY(RectTransformT& element, float y) {
    element.SetAnchoredPosition({element.AnchoredPosition().x, y});
  }
  /// True when parent is the child's parent or any further ancestor; the child itself does
  /// not count; false at the root.
  static bool CheckParent(const Transform& child, const Transform& parent) {
    for (const Transform* t = child.Parent(); t; t = t->Parent())
      if (t == &parent) return true;
    return false;
  }
  /// The component of type T on the highest ancestor that has one (the child itself is not
  /// examined); nullptr when no ancestor has one.
  template <class T>
  static T* GetTopmostParentComponent(const Transform& child) {
    T* found = nullptr;
    for (const Transform* t = child.Parent(); t; t = t->Parent())
      if (T* c = t->object().GetComponent<T>()) found = c;
    return found;
  }
};

}  // namespace wf
