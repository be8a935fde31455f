// Liveness-aware references to scene objects and components.
//
// Every Object and Component owns a LifeToken. A Ref shares the token, so once its target is
// destroyed (at the end of the frame in which Destroy was called) the Ref tests false even
// though it still remembers the address. Single-threaded: counts are plain integers.
#pragma once

#include <cstdint>
#include <type_traits>

namespace wf {

struct LifeToken {
  bool alive = true;
  uint32_t refs = 1;  ///< owners: the living target plus every Ref
};

/// Drops one owner of a token, freeing it with the last. Out of line: inlined copies of it in
/// several Refs of one token make g++ 12 report a use after free that cannot happen.
void ReleaseToken(LifeToken* t);

/// Base of everything a Ref can point at.
class Living {
 public:
  Living() : token_(new LifeToken) {}
  Living(const Living&) = delete;
  Living& operator=(const Living&) = delete;
  virtual ~Living() {
    token_->alive = false;
    ReleaseToken(token_);
  }
  LifeToken* Token() const { return token_; }

 private:
  LifeToken* token_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) {
    Reset(other.Get());
  }
  Ref(const Ref& o) : ptr_(o.ptr_), token_(o.token_) {
    if (token_) ++token_->refs;
  }
  Ref(Ref&& o) noexcept : ptr_(o.ptr_), token_(o.token_) {
    o.ptr_ = nullptr;
    o.token_ = nullptr;
  }
  Ref& operator=(const Ref& o) {
    if (this != &o) {
      if (o.token_) ++o.token_->refs;
      ReleaseToken(token_);
      ptr_ = o.ptr_;
      token_ = o.token_;
    }
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      ReleaseToken(token_);
      ptr_ = o.ptr_;
      token_ = o.token_;
      o.ptr_ = nullptr;
      o.token_ = nullptr;
    }
    return *this;
  }
  Ref& operator=(T* target) {
    Reset(target);
    return *this;
  }
  ~Ref() { ReleaseToken(token_); }

  /// The liveness test: false when empty or when the target has been destroyed.
  bool Alive() const { return token_ && token_->alive; }
  explicit operator bool() const { return Alive(); }
  /// The target, or nullptr when empty or destroyed.
  T* Get() const { return Alive() ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  /// True when both name the same target (destroyed targets compare equal to nullptr).
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  bool operator==(std::nullptr_t) const { return !Alive(); }

  void Reset(T* target = nullptr) {
    LifeToken* t = target ? static_cast<const Living*>(target)->Token() : nullptr;
    if (t) ++t->refs;
    ReleaseToken(token_);
    ptr_ = target;
    token_ = t;
  }

 private:
  T* ptr_ = nullptr;
  LifeToken* token_ = nullptr;
};

/// Liveness test for a raw pointer taken from a Ref or a lookup in the same call.
template <class T>
bool IsAlive(const Ref<T>& r) {
  return r.Alive();
}

}  // namespace wf
