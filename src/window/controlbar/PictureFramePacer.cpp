/*
 * Keeps at most one pending change, run by the next frame or the deadline, whichever comes first.
 */
#include "window/controlbar/PictureFramePacer.h"

#include <utility>

void PictureFramePacer::follow(sigc::signal<void()>& frames) {
  frames_ = frames.connect([this] { frameArrived(); });
}

void PictureFramePacer::apply(std::function<void()> change) {
  const bool framesComing = lastFrame_ && scheduler_.now() - *lastFrame_ <= longestWait;
  if (!framesComing) {
    // A change still held is older than this one and must not run after it.
    pending_ = nullptr;
    deadline_.cancel();
    change();
    return;
  }
  pending_ = std::move(change);
  // A replacement keeps the running deadline, so frequent changes cannot keep postponing it.
  if (!deadline_.isPending()) deadline_ = scheduler_.schedule(longestWait, [this] { flush(); });
}

void PictureFramePacer::frameArrived() {
  lastFrame_ = scheduler_.now();
  flush();
}

void PictureFramePacer::flush() {
  deadline_.cancel();
  if (auto change = std::exchange(pending_, nullptr)) change();
}
