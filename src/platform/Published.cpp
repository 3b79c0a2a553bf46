/*
 * Posts one emit per burst; clearing dirty_ first lets handlers' changes post another.
 */
#include "platform/Published.h"

void ObservableObject::markChanged() {
  if (dirty_) return;
  dirty_ = true;
  scheduler_->post([this, alive = lifetime_.token()] {
    if (!alive) return;
    dirty_ = false;
    objectDidChange_.emit();
  });
}
