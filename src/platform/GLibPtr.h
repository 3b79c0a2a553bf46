#pragma once

#include <memory>
#include <new>
#include <utility>

#include <glib.h>

// Owners for the plain GLib values that are not GObjects (those have
// GObjectPtr). Only these destructors free what they hold.
template <auto free>
struct GLibFree {
  template <typename T>
  void operator()(T* value) const {
    free(value);
  }
};

using GCharPtr = std::unique_ptr<char, GLibFree<g_free>>;
using GBytesPtr = std::unique_ptr<GBytes, GLibFree<g_bytes_unref>>;
using GUriPtr = std::unique_ptr<GUri, GLibFree<g_uri_unref>>;
using GVariantPtr = std::unique_ptr<GVariant, GLibFree<g_variant_unref>>;
using GSourcePtr = std::unique_ptr<GSource, GLibFree<g_source_unref>>;
using GMainLoopPtr = std::unique_ptr<GMainLoop, GLibFree<g_main_loop_unref>>;
using GMainContextPtr = std::unique_ptr<GMainContext, GLibFree<g_main_context_unref>>;
// A NULL-ended array of texts, as g_get_environ() gives.
using GStrvPtr = std::unique_ptr<gchar*, GLibFree<g_strfreev>>;

// Owns the GError a call reports through its GError** argument:
//   GErrorOwner error;
//   if (!g_file_load_contents(file, nullptr, &data, &size, nullptr, error.out())) report(error.get());
class GErrorOwner {
public:
  GErrorOwner() = default;
  GErrorOwner(const GErrorOwner&) = delete;
  GErrorOwner& operator=(const GErrorOwner&) = delete;
  ~GErrorOwner() { reset(); }

  // Frees an error held from an earlier call; pass the result as the GError**.
  GError** out() {
    reset();
    return &error_;
  }
  const GError* get() const { return error_; }
  explicit operator bool() const { return error_ != nullptr; }

private:
  void reset() {
    if (error_) g_error_free(std::exchange(error_, nullptr));
  }
  GError* error_ = nullptr;
};

// Carries a C++ value through a C callback's user-data pointer. pass() hands
// ownership to the C side; exactly one of take() (in the callback) or destroy
// (as the GDestroyNotify) takes it back.
template <typename T>
struct CallbackData {
  [[nodiscard]] static gpointer pass(T value) { return std::make_unique<T>(std::move(value)).release(); }
  static std::unique_ptr<T> take(gpointer data) { return std::unique_ptr<T>(static_cast<T*>(data)); }
  static T& peek(gpointer data) { return *static_cast<T*>(data); }
  static void destroy(gpointer data) { take(data); }
};

// A process-wide object that is built on first use and never destroyed: at
// exit the main loop it would need is gone, and static destructors run in an
// order nobody controls.
template <typename T>
class NeverDestroyed {
public:
  template <typename... Arguments>
  explicit NeverDestroyed(Arguments&&... arguments) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Arguments>(arguments)...);
  }
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;

  T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
  alignas(T) unsigned char storage_[sizeof(T)];
};
