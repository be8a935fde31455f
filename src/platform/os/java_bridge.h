// The platform's bridge to a Java runtime (phones), reduced to what the game asks of it:
// looking up a class, calling a static method that returns an object, and calling a method
// that returns a string. Handles are owned: a JavaRef releases its object when it goes.
//
// Desktops and the browser have no Java runtime: NoJavaRuntime finds no class at all.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wf {

class JavaBridge;

/// An owned reference to a Java object or class; empty when a lookup or call gave nothing.
class JavaRef {
 public:
  JavaRef() = default;
  JavaRef(JavaBridge* bridge, void* handle) : bridge_(handle ? bridge : nullptr), handle_(handle) {}
  JavaRef(JavaRef&& o) noexcept : bridge_(o.bridge_), handle_(o.handle_) {
    o.bridge_ = nullptr;
    o.handle_ = nullptr;
  }
  JavaRef& operator=(JavaRef&& o) noexcept;
  JavaRef(const JavaRef&) = delete;
  JavaRef& operator=(const JavaRef&) = delete;
  ~JavaRef() { Reset(); }

  explicit operator bool() const { return handle_ != nullptr; }
  void* Handle() const { return handle_; }
  /// Releases the object now (the bridge's release); the reference is empty afterwards.
  void Reset();

 private:
  JavaBridge* bridge_ = nullptr;
  void* handle_ = nullptr;
};

class JavaBridge {
 public:
  virtual ~JavaBridge() = default;
  /// The class with this fully qualified name ("java.util.Locale"); empty when none.
  virtual JavaRef FindClass(std::string_view name) = 0;
  /// Calls a static method without arguments that returns an object; empty for null.
  virtual JavaRef CallStaticObject(const JavaRef& cls, std::string_view method) = 0;
  /// Calls a method without arguments that returns a string; nullopt when the call failed
  /// or returned null.
  virtual std::optional<std::string> CallString(const JavaRef& object, std::string_view method) = 0;

 protected:
  friend class JavaRef;
  /// Releases a handle this bridge handed out.
  virtual void Release(void* handle) = 0;
};

/// Desktops and the browser: there is no Java runtime, so no class is ever found.
class NoJavaRuntime final : public JavaBridge {
 public:
  JavaRef FindClass(std::string_view) override { return {}; }
  JavaRef CallStaticObject(const JavaRef&, std::string_view) override { return {}; }
  std::optional<std::string> CallString(const JavaRef&, std::string_view) override { return std::nullopt; }

 protected:
  void Release(void*) override {}
};

}  // namespace wf
