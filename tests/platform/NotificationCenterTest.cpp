/*
 * Checks that a post reaches the observers of its name alone, that the sender's object pointer is
 * passed through, and how registrations behave while a post is running. Registering returns a
 * token that keeps the observer alive, so the tests hold tokens in locals and reset them to
 * unregister.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/NotificationCenter.h"

TEST(NotificationCenterTest, DeliversByNameWithTheSendersObject) {
  NotificationCenter center;
  std::vector<const void*> clicked;
  int moved = 0;
  auto clickToken = center.addObserver(NotificationName::playerSurfaceClicked,
                                       [&](const Notification& n) { clicked.push_back(n.object); });
  auto moveToken = center.addObserver(NotificationName::playerMouseMoved, [&](const Notification&) { ++moved; });
  // Only the address matters: it stands for a sender, and its value is not read.
  const int window = 0;

  center.post("Velmora.playerSurfaceClicked", &window);
  center.post(NotificationName::playerSurfaceClicked);
  center.post("Velmora.somethingElse");

  // Two of the three posts match. The second gave no object, so it arrives as a null pointer.
  EXPECT_EQ(clicked, (std::vector<const void*>{&window, nullptr}));
  EXPECT_EQ(moved, 0);
}

TEST(NotificationCenterTest, NamesAreTheProductsOwn) {
  EXPECT_EQ(NotificationName::playerSurfaceClicked, "Velmora.playerSurfaceClicked");
  EXPECT_EQ(NotificationName::playerMouseMoved, "Velmora.playerMouseMoved");
  EXPECT_EQ(NotificationName::openLocalM3UTab, "Velmora.OpenLocalM3UTab");
  EXPECT_EQ(NotificationName::snifferWindowDidClose, "Velmora.SnifferWindowDidClose");
}

TEST(NotificationCenterTest, ATokenUnregistersAndObserversMayChangeRegistrationsWhilePosting) {
  NotificationCenter center;
  int first = 0;
  int second = 0;
  int late = 0;
  NotificationCenter::Token secondToken;
  std::optional<NotificationCenter::Token> lateToken;
  // Both tokens are captured by reference, so this handler sees secondToken as it is at the time
  // of the post, although it is assigned only after this registration.
  auto firstToken = center.addObserver("X", [&](const Notification&) {
    ++first;
    secondToken.reset();  // removed during the post: not called this time
    if (!lateToken) lateToken = center.addObserver("X", [&](const Notification&) { ++late; });
  });
  secondToken = center.addObserver("X", [&](const Notification&) { ++second; });

  center.post("X");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(late, 0) << "an observer added during a post waits for the next one";

  center.post("X");
  EXPECT_EQ(late, 1);

  // With both tokens dropped, the third post reaches nobody and the counts stay at 2 and 1.
  firstToken.reset();
  lateToken.reset();
  center.post("X");
  EXPECT_EQ(first, 2);
  EXPECT_EQ(late, 1);
}
