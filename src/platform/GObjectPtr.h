#pragma once

#include <utility>

#include <glib-object.h>

// Owns one reference to a GObject and drops it on destruction. T may be an
// incomplete C type (a forward-declared struct), so headers can hold these
// without including the library that defines T.
template <typename T>
class GObjectPtr {
public:
  GObjectPtr() = default;

  // Takes over a reference the caller already owns (a "transfer full" result).
  [[nodiscard]] static GObjectPtr adopt(T* object) {
    GObjectPtr pointer;
    pointer.object_ = object;
    return pointer;
  }
  // Adds a reference of its own (for a "transfer none" result).
  [[nodiscard]] static GObjectPtr ref(T* object) {
    if (object) g_object_ref(static_cast<gpointer>(object));
    return adopt(object);
  }

  GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
    if (object_) g_object_ref(static_cast<gpointer>(object_));
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectPtr() { reset(); }

  void reset() {
    if (object_) g_object_unref(static_cast<gpointer>(std::exchange(object_, nullptr)));
  }
  // Hands the reference back to the caller.
  [[nodiscard]] T* release() { return std::exchange(object_, nullptr); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

private:
  T* object_ = nullptr;
};
