// An ordered list of callbacks raised by interface elements (a button's click).
// Raising calls them in the order added; a callback may add or remove callbacks while the
// list is being raised: removed ones are skipped, added ones wait for the next raise.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace wf {

template <class... Args>
class UiCallbackList {
 public:
  using Fn = std::function<void(Args...)>;
  /// Adds a callback; the id removes it again.
  int AddListener(Fn fn) {
    entries_.push_back({++lastId_, std::move(fn)});
    return lastId_;
  }
  void RemoveListener(int id) {
    for (auto& e : entries_)
      if (e.id == id) e.fn = nullptr;
  }
  void RemoveAllListeners() {
    for (auto& e : entries_) e.fn = nullptr;
  }
  int Count() const {
    int n = 0;
    for (const auto& e : entries_) n += e.fn ? 1 : 0;
    return n;
  }
  void Invoke(Args... args) {
    const size_t n = entries_.size();
    ++depth_;
    for (size_t i = 0; i < n; ++i)
      if (entries_[i].fn) {
        Fn fn = entries_[i].fn;  // a copy: the callback may remove itself
        fn(args...);
      }
    if (--depth_ == 0) Compact();
  }

 private:
  struct Entry {
    int id;
    Fn fn;
  };
  void Compact() {
    std::vector<Entry> kept;
    for (auto& e : entries_)
      if (e.fn) kept.push_back(std::move(e));
    entries_ = std::move(kept);
  }
  std::vector<Entry> entries_;
  int lastId_ = 0;
  int depth_ = 0;
};

}  // namespace wf
