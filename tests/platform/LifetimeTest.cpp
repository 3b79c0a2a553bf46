/*
 * Checks that a token reports alive until its owner renews, ends or is destroyed, and that it can
 * be asked from another thread.
 */
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/Lifetime.h"

TEST(LifetimeTest, TokensDieWithTheirOwnerOrWhenItRenews) {
  Lifetime::Token outlived;
  std::optional<Lifetime> owner;
  owner.emplace();
  outlived = owner->token();
  const Lifetime::Token first = owner->token();
  EXPECT_TRUE(first.isAlive());

  owner->renew();
  const Lifetime::Token second = owner->token();
  EXPECT_FALSE(first.isAlive()) << "a restart makes earlier work stale";
  EXPECT_TRUE(second.isAlive());

  owner->end();
  EXPECT_FALSE(second.isAlive());
  EXPECT_FALSE(owner->token().isAlive()) << "an ended owner hands out only dead tokens";

  // emplace destroys the held Lifetime and builds another in the same storage, so a token that
  // merely remembered its owner's address would seem alive again here.
  owner.emplace();
  EXPECT_FALSE(outlived.isAlive()) << "a new owner in the same place is not the old one";
  EXPECT_FALSE(Lifetime::Token().isAlive());
}

TEST(LifetimeTest, ATokenIsCheckedOnAnotherThread) {
  Lifetime owner;
  const Lifetime::Token token = owner.token();
  bool aliveThere = false;
  std::thread([&] { aliveThere = token.isAlive(); }).join();
  EXPECT_TRUE(aliveThere);
}
