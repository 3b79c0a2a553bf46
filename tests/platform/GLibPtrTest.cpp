#include <gtest/gtest.h>

#include <string>

#include "platform/GLibPtr.h"

TEST(GLibPtrTest, CallbackDataReachesTheCallbackOnceAndIsFreedEitherWay) {
  // A weak_ptr tells whether the carried value was freed.
  auto value = std::make_shared<std::string>("carried");
  std::weak_ptr<std::string> watch = value;
  gpointer taken = CallbackData<std::shared_ptr<std::string>>::pass(std::move(value));
  EXPECT_EQ(*CallbackData<std::shared_ptr<std::string>>::peek(taken), "carried");
  CallbackData<std::shared_ptr<std::string>>::take(taken);
  EXPECT_TRUE(watch.expired());

  auto dropped = std::make_shared<std::string>("never run");
  watch = dropped;
  // A source removed before it ran frees its data through the destroy notify.
  const guint source = g_idle_add_full(
      G_PRIORITY_DEFAULT, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; },
      CallbackData<std::shared_ptr<std::string>>::pass(std::move(dropped)),
      &CallbackData<std::shared_ptr<std::string>>::destroy);
  g_source_remove(source);
  EXPECT_TRUE(watch.expired());
}

TEST(GLibPtrTest, AnErrorOwnerFreesEachReportedError) {
  GErrorOwner error;
  EXPECT_FALSE(error);
  g_set_error_literal(error.out(), G_FILE_ERROR, G_FILE_ERROR_NOENT, "first");
  ASSERT_TRUE(error);
  // A second call through the same owner frees the first error.
  g_set_error_literal(error.out(), G_FILE_ERROR, G_FILE_ERROR_ACCES, "second");
  EXPECT_EQ(error.get()->code, G_FILE_ERROR_ACCES);
}
