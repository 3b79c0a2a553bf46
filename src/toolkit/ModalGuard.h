#pragma once

#include <memory>

// Counts the modals a window has open (its dialogs, popovers and file
// panels), so that the window can tell its own modal from the user leaving
// it: a panel that hides when it loses the focus must not hide under them.
// Main thread only.
class ModalGuard {
public:
  // Raised while it lives; a move carries the one count along.
  class Hold {
  public:
    Hold() = default;
    Hold(Hold&&) noexcept = default;
    Hold& operator=(Hold&&) noexcept = default;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    bool isHolding() const { return raised_ != nullptr; }

  private:
    friend class ModalGuard;
    explicit Hold(const std::shared_ptr<int>& count)
        : raised_(count.get(), [count](int* raised) { --*raised; }) {
      ++*count;
    }
    // Its deleter lowers the count, and keeps it alive if the guard goes first.
    std::shared_ptr<int> raised_;
  };

  ModalGuard() = default;
  ModalGuard(const ModalGuard&) = delete;
  ModalGuard& operator=(const ModalGuard&) = delete;

  [[nodiscard]] Hold raise() { return Hold(count_); }
  bool isRaised() const { return *count_ > 0; }
  int openModals() const { return *count_; }

private:
  std::shared_ptr<int> count_ = std::make_shared<int>(0);
};
