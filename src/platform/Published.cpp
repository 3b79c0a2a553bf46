#include "platform/Published.h"

void ObservableObject::markChanged() {
  if (dirty_) return;
  dirty_ = true;
  scheduler_->post([this, alive = std::weak_ptr<bool>(alive_)] {
    auto stillAlive = alive.lock();
    if (!stillAlive || !*stillAlive) return;
    dirty_ = false;
    objectDidChange_.emit();
  });
}
