// A scene singleton: the first live instance of T registers itself at creation; later ones
// remove their own component. The registered instance is kept per engine, so every test
// starts with none.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"

namespace wf {

template <class T>
class Singleton : public Component {
 public:
  /// When set, the registered instance's object survives scene loads.
  bool dontDestroyOnLoad = false;

  /// The registered instance, or nullptr (also once it has been destroyed). A plain read:
  /// no search of the scene, no lazy creation.
  static T* Instance() {
    Engine* e = Engine::Current();
    return e ? e->Statics<Slot>().instance.Get() : nullptr;
  }

  void VisitFields(FieldVisitor& f) override { f("dontDestroyOnLoad", dontDestroyOnLoad); }

  /// Registration runs first in Awake. A derived Awake calls Singleton<T>::Awake() and
  /// returns at once when IsRegisteredInstance() is false (the newcomer is being removed).
  void Awake() override { Register(); }
  bool IsRegisteredInstance() const { return Instance() == static_cast<const T*>(this); }

  /// Hook run once when an instance registers.
  virtual void OnSingletonCreated() {}

 private:
  struct Slot {
    Ref<T> instance;
  };

  void Register() {
    Slot& slot = engine().template Statics<Slot>();
    if (!slot.instance) {
      slot.instance = static_cast<T*>(this);
      if (dontDestroyOnLoad) DontDestroyOnLoad(object());
      OnSingletonCreated();
      return;
    }
    // A second instance removes the first T on its own object (itself); the object and its
    // other components stay.
    Destroy(object().template GetComponent<T>());
  }
};

}  // namespace wf
