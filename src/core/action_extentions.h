// Callback lists: ordered callbacks a component raises. Raising invokes them in the order
// added and does nothing when the list is empty.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace wf {

template <class... Args>
class CallbackList {
 public:
  using Callback = std::function<void(Args...)>;
  using Id = size_t;

  /// Adds a callback; the id removes it again.
  Id Add(Callback cb) {
    entries_.push_back({nextId_, std::move(cb)});
    return nextId_++;
  }
  CallbackList& operator+=(Callback cb) {
    Add(std::move(cb));
    return *this;
  }
  void Remove(Id id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->id == id) {
        entries_.erase(it);
        return;
      }
  }
  void Clear() { entries_.clear(); }
  bool Empty() const { return entries_.empty(); }
  size_t Count() const { return entries_.size(); }

  /// Invokes every callback in order. A callback may add or remove callbacks: the raise
  /// works on the list as it was when it began.
  void Invoke(Args... args) const {
    if (entries_.empty()) return;
    const std::vector<Entry> snapshot = entries_;
    for (const Entry& e : snapshot) e.cb(args...);
  }

 private:
  struct Entry {
    Id id;
    Callback cb;
  };
  std::vector<Entry> entries_;
  Id nextId_ = 1;
};

struct ActionExtentions {
  template <class... Args, class... Given>
  static void SafeInvoke(const CallbackList<Args...>& list, Given&&... args) {
    if (!list.Empty()) list.Invoke(std::forward<Given>(args)...);
  }
};

}  // namespace wf
