#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// In-process notifications by name, delivered synchronously on the thread that
// posts them (the main thread in Velmora).
namespace NotificationName {
inline constexpr std::string_view playerSurfaceClicked = "Velmora.playerSurfaceClicked";
inline constexpr std::string_view playerMouseMoved = "Velmora.playerMouseMoved";
inline constexpr std::string_view openLocalM3UTab = "Velmora.OpenLocalM3UTab";
inline constexpr std::string_view snifferWindowDidClose = "Velmora.SnifferWindowDidClose";
}  // namespace NotificationName

struct Notification {
  std::string_view name;
  // The sender's object, or null; observers compare it, never own it.
  const void* object = nullptr;
};

class NotificationCenter {
public:
  using Observer = std::function<void(const Notification&)>;

  // Unregisters its observer when destroyed.
  class Token {
  public:
    Token() = default;
    Token(Token&&) noexcept = default;
    Token& operator=(Token&& other) noexcept;
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token() { reset(); }
    void reset();

  private:
    friend class NotificationCenter;
    struct Registration;
    std::shared_ptr<Registration> registration_;
  };

  static NotificationCenter& defaultCenter();

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  [[nodiscard]] Token addObserver(std::string_view name, Observer observer);
  // Observers added or removed while a post runs take effect for later posts;
  // one removed during the post is not called.
  void post(std::string_view name, const void* object = nullptr);

private:
  std::vector<std::shared_ptr<Token::Registration>> registrations_;
};
