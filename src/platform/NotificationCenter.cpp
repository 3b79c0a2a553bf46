/*
 * Keeps observers in one list, in the order they were added. The list and the caller's token share
 * each registration, and a post calls the matching ones synchronously.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>

struct NotificationCenter::Token::Registration {
  // Not owned: reset() reaches the list through it, so the center must outlive each token still
  // registered.
  NotificationCenter* center = nullptr;
  std::string name;
  Observer observer;
  bool active = true;
};

NotificationCenter::Token& NotificationCenter::Token::operator=(Token&& other) noexcept {
  if (this != &other) {
    // Overwriting the pointer alone would leave the old observer in the list, still called.
    reset();
    registration_ = std::move(other.registration_);
  }
  return *this;
}

void NotificationCenter::Token::reset() {
  if (!registration_) return;
  // A post under way still holds this registration in its copy, where only the cleared flag stops
  // the call.
  registration_->active = false;
  auto& list = registration_->center->registrations_;
  list.erase(std::remove(list.begin(), list.end(), registration_), list.end());
  registration_.reset();
}

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string_view name, Observer observer) {
  auto registration = std::make_shared<Token::Registration>();
  registration->center = this;
  registration->name = std::string(name);
  registration->observer = std::move(observer);
  registrations_.push_back(registration);
  Token token;
  token.registration_ = std::move(registration);
  return token;
}

void NotificationCenter::post(std::string_view name, const void* object) {
  // Observers may add or remove registrations while they run: walk a copy,
  // and skip any that was removed meanwhile.
  const auto snapshot = registrations_;
  const Notification notification{name, object};
  for (const auto& registration : snapshot) {
    if (registration->active && registration->name == name) registration->observer(notification);
  }
}
