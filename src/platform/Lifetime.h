#pragma once

#include <memory>

// Tells work handed to a later main-loop turn, another thread or a C callback
// whether the object that started it still exists, or whether the request it
// belongs to is still the current one. The owner holds a Lifetime; the work
// holds a Token taken from it. Tokens are cheap to copy, and may be copied and
// checked on any thread; the Lifetime itself is used on its owner's thread.
//
// A check only means something on the owner's thread (usually the main
// loop): there the owner cannot go away between the check and the use.
class Lifetime {
public:
  class Token {
  public:
    Token() = default;
    // False once the Lifetime ended or was renewed after the token was taken,
    // and for a default token.
    bool isAlive() const { return !marker_.expired(); }
    explicit operator bool() const { return isAlive(); }

  private:
    friend class Lifetime;
    explicit Token(std::weak_ptr<const int> marker) : marker_(std::move(marker)) {}
    std::weak_ptr<const int> marker_;
  };

  Lifetime() = default;
  // A copy or a move would share or steal the owner's identity.
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  ~Lifetime() = default;

  Token token() const { return Token(marker_); }
  // Every token taken so far dies; tokens taken from now on live. For work
  // that a newer request, a stop or a restart makes stale.
  void renew() { marker_ = std::make_shared<const int>(0); }
  // Every token dies, and so do those taken later: for an owner on its way
  // out whose destructor still has work to do.
  void end() { marker_.reset(); }

private:
  std::shared_ptr<const int> marker_ = std::make_shared<const int>(0);
};
