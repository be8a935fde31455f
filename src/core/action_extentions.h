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
    // Added during a raise: kept aside so the entries being called never move.
    (raising_ > 0 ? added_ : entries_).push_back({nextId_, std::move(cb)});
    return nextId_++;
  }
  CallbackList& operator+=(Callback cb) {
    Add(std::move(cb));
    return *this;
  }
  void Remove(Id id) {
    for (auto it = added_.begin(); it != added_.end(); ++it)
      if (it->id == id) {
        added_.erase(it);
        return;
      }
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->id == id) {
        if (raising_ > 0) {
          // Removed while raising: drop it after the raise so indices stay valid.
          it->cb = nullptr;
          compact_ = true;
        } else {
          entries_.erase(it);
        }
        return;
      }
  }
  void Clear() {
    if (raising_ > 0) {
      for (Entry& e : entries_) e.cb = nullptr;
      compact_ = true;
    } else {
      entries_.clear();
    }
  }
  bool Empty() const { return entries_.empty() && added_.empty(); }
  size_t Count() const { return entries_.size() + added_.size(); }

  /// Invokes every callback in order. A callback may add or remove callbacks: those added
  /// during a raise wait for the next one, those removed are skipped. No allocation.
  void Invoke(Args... args) const {
    if (entries_.empty()) return;
    auto* self = const_cast<CallbackList*>(this);
    const size_t n = entries_.size();
    ++self->raising_;
    for (size_t i = 0; i < n; ++i)
      if (entries_[i].cb) entries_[i].cb(args...);
    if (--self->raising_ > 0) return;
    auto& e = self->entries_;
    if (self->compact_) {
      self->compact_ = false;
      size_t w = 0;
      for (size_t r = 0; r < e.size(); ++r)
        if (e[r].cb) e[w++] = std::move(e[r]);
      e.resize(w);
    }
    if (!self->added_.empty()) {
      for (Entry& a : self->added_) e.push_back(std::move(a));
      self->added_.clear();
    }
  }

 private:
  struct Entry {
    Id id;
    Callback cb;
  };
  std::vector<Entry> entries_;
  std::vector<Entry> added_;
  Id nextId_ = 1;
  int raising_ = 0;
  bool compact_ = false;
};

struct ActionExtentions {
  template <class... Args, class... Given>
  static void SafeInvoke(const CallbackList<Args...>& list, Given&&... args) {
    if (!list.Empty()) list.Invoke(std::forward<Given>(args)...);
  }
};

}  // namespace wf
