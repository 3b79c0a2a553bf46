#pragma once

#include <utility>

#include <sigc++/sigc++.h>

#include "platform/Lifetime.h"
#include "platform/Scheduler.h"
#include "platform/ScopedConnection.h"

// The owner of published properties. A model sets several fields in a row
// (play() assigns a dozen); views must not see that half done, so each
// change only marks the owner, and the owner emits one objectDidChange on the
// next main-loop turn, which views use to read the model again.
class ObservableObject {
public:
  explicit ObservableObject(Scheduler& scheduler = Scheduler::main()) : scheduler_(&scheduler) {}
  ObservableObject(const ObservableObject&) = delete;
  ObservableObject& operator=(const ObservableObject&) = delete;
  virtual ~ObservableObject() = default;

  sigc::signal<void()>& signalObjectDidChange() { return objectDidChange_; }

  // Called by Published::set; schedules the coalesced notification.
  void markChanged();
  Scheduler& scheduler() const { return *scheduler_; }

private:
  Scheduler* scheduler_;
  sigc::signal<void()> objectDidChange_;
  bool dirty_ = false;
  Lifetime lifetime_;
};

// One published value. set() stores a different value, emits the field's own
// changed(old, new) at once and marks the owner; an equal value does nothing.
// Every handler of one change sees that change, even when a handler sets the
// value again.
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
    // Handlers get a copy of their own: one of them may set this value again
    // (or start work that does) while later ones still read theirs.
    const T current = value_;
    changed_.emit(old, current);
    return true;
  }

  sigc::signal<void(const T& old, const T& current)>& signalChanged() { return changed_; }

  // Calls `apply` with the value now and again after every change, so a view
  // can bind one field instead of reading the whole model on each
  // objectDidChange. Disconnect (or drop) the result before `apply`'s
  // captures go away.
  template <typename Apply>
  [[nodiscard]] ScopedConnection bind(Apply apply) {
    apply(value_);
    return changed_.connect([apply = std::move(apply)](const T&, const T& current) { apply(current); });
  }

private:
  ObservableObject* owner_;
  T value_;
  sigc::signal<void(const T&, const T&)> changed_;
};
