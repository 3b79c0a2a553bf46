#pragma once

#include <utility>

#include <sigc++/sigc++.h>

#include "platform/Scheduler.h"

// The owner of published properties. A model sets several fields in a row
// (play() assigns a dozen); views must not see that half done, so each
// change only marks the owner, and the owner emits one objectDidChange on the
// next main-loop turn, which views use to read the model again.
class ObservableObject {
public:
  explicit ObservableObject(Scheduler& scheduler = Scheduler::main()) : scheduler_(&scheduler) {}
  ObservableObject(const ObservableObject&) = delete;
  ObservableObject& operator=(const ObservableObject&) = delete;
  virtual ~ObservableObject() { *alive_ = false; }

  sigc::signal<void()>& signalObjectDidChange() { return objectDidChange_; }

  // Called by Published::set; schedules the coalesced notification.
  void markChanged();
  Scheduler& scheduler() const { return *scheduler_; }

private:
  Scheduler* scheduler_;
  sigc::signal<void()> objectDidChange_;
  bool dirty_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// One published value. set() stores a different value, emits the field's own
// changed(old, new) at once and marks the owner; an equal value does nothing.
// Neither signal ever fires for the initial value.
template <typename T>
class Published {
public:
  Published(ObservableObject& owner, T initial) : owner_(&owner), value_(std::move(initial)) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  const T& get() const { return value_; }
  const T& operator*() const { return value_; }
  const T* operator->() const { return &value_; }

  // Returns whether the value changed.
  bool set(T value) {
    if (value == value_) return false;
    T old = std::exchange(value_, std::move(value));
    owner_->markChanged();
    changed_.emit(old, value_);
    return true;
  }

  sigc::signal<void(const T& old, const T& current)>& signalChanged() { return changed_; }

private:
  ObservableObject* owner_;
  T value_;
  sigc::signal<void(const T&, const T&)> changed_;
};

// A connection that disconnects when it goes away (sigc++ 3.4 has none).
class ScopedConnection {
public:
  ScopedConnection() = default;
  ScopedConnection(sigc::connection connection) : connection_(std::move(connection)) {}
  ScopedConnection(ScopedConnection&& other) noexcept : connection_(std::exchange(other.connection_, {})) {}
  ScopedConnection& operator=(ScopedConnection&& other) noexcept {
    if (this != &other) {
      connection_.disconnect();
      connection_ = std::exchange(other.connection_, {});
    }
    return *this;
  }
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;
  ~ScopedConnection() { connection_.disconnect(); }

  void disconnect() { connection_.disconnect(); }

private:
  sigc::connection connection_;
};
