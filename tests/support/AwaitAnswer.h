#pragma once

#include <chrono>
#include <utility>

#include <gtest/gtest.h>

#include "support/MainLoop.h"

// Asks once through `ask`, which is handed the completion, and runs the main
// loop until the answer comes. An answer given inside the call, or none
// within `timeout`, fails the test; the answer is then a default one.
template <typename Answer, typename Ask>
Answer awaitAnswer(Ask&& ask, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  bool answered = false;
  Answer answer{};
  std::forward<Ask>(ask)([&](Answer result) {
    answered = true;
    answer = std::move(result);
  });
  EXPECT_FALSE(answered) << "answered inside the call";
  EXPECT_TRUE(runMainLoopUntil([&] { return answered; }, timeout));
  return answer;
}
