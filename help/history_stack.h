#pragma once

// The topics visited in a help file, newest on top. The bottom entry is
// always -1, the contents topic, once the stack has been started.

#include <cstdint>
#include <vector>

class HistoryStack {
 public:
  void Push(int32_t id) { ids_.push_back(id); }
  // Removes the top entry; an empty stack stays empty.
  void Pop() {
    if (!ids_.empty()) ids_.pop_back();
  }
  // The top entry; -1 (the contents) for an empty stack.
  int32_t Peek() const { return ids_.empty() ? -1 : ids_.back(); }
  int32_t Depth() const { return static_cast<int32_t>(ids_.size()); }
  void Clear() { ids_.clear(); }
  const std::vector<int32_t>& Entries() const { return ids_; }

 private:
  std::vector<int32_t> ids_;
};
