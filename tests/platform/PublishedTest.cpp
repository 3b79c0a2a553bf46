/*
 * Exercises observable fields at two levels: a field signals a real change at once with its old
 * and new value, while its owner gathers changes into one signal on a later scheduler turn. A
 * ManualScheduler stands in for the main loop, so that turn comes only when a test calls
 * runPending. Connections are held in ScopedConnection, whose lifetime decides how long a handler
 * stays attached. Further tests cover binding, lists compared by identity and handlers that set
 * the field they observe.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/ManualScheduler.h"
#include "platform/ImmutableList.h"
#include "platform/Published.h"

namespace {

// A model with two published fields, as a playback model would have.
struct TwoFieldModel : ObservableObject {
  explicit TwoFieldModel(Scheduler& scheduler) : ObservableObject(scheduler) {}
  // Each field is given its owner, which is how setting a field can mark the whole object as
  // changed. The base class is constructed before the fields, so the reference is usable here.
  Published<std::string> title{*this, "Velmora"};
  Published<std::optional<double>> volume{*this, std::nullopt};
};

}  // namespace

TEST(PublishedTest, FiresOnlyForRealChangesWithOldAndNewValues) {
  ManualScheduler scheduler;
  TwoFieldModel model(scheduler);
  std::vector<std::pair<std::string, std::string>> changes;
  ScopedConnection connection = model.title.signalChanged().connect(
      [&](const std::string& old, const std::string& current) { changes.emplace_back(old, current); });

  // Setting the initial value again is no change: set returns false and the handler stays silent.
  // Of the four calls only the second and fourth are recorded.
  EXPECT_FALSE(model.title.set("Velmora"));
  EXPECT_TRUE(model.title.set("Channel"));
  EXPECT_FALSE(model.title.set("Channel"));
  EXPECT_TRUE(model.title.set("Other"));

  EXPECT_EQ(changes, (std::vector<std::pair<std::string, std::string>>{{"Velmora", "Channel"},
                                                                       {"Channel", "Other"}}));
  EXPECT_EQ(model.title.get(), "Other");
}

TEST(PublishedTest, OwnerEmitsOneCoalescedChangePerTurn) {
  ManualScheduler scheduler;
  TwoFieldModel model(scheduler);
  int objectChanges = 0;
  std::string seenTitle;
  std::optional<double> seenVolume;
  // The handler reads the fields when it runs, not when they were set, so it sees "B" and not the
  // intermediate "A".
  ScopedConnection connection = model.signalObjectDidChange().connect([&] {
    ++objectChanges;
    seenTitle = model.title.get();
    seenVolume = model.volume.get();
  });

  model.title.set("A");
  model.volume.set(0.5);
  model.title.set("B");
  EXPECT_EQ(objectChanges, 0) << "views must not see a half-done operation";
  scheduler.runPending();
  EXPECT_EQ(objectChanges, 1);
  EXPECT_EQ(seenTitle, "B");
  EXPECT_EQ(seenVolume, 0.5);

  model.volume.set(0.5);
  scheduler.runPending();
  EXPECT_EQ(objectChanges, 1) << "an unchanged value marks nothing";

  model.volume.set(std::nullopt);
  scheduler.runPending();
  EXPECT_EQ(objectChanges, 2);
}

TEST(PublishedTest, APendingChangeOfADestroyedOwnerIsDropped) {
  ManualScheduler scheduler;
  int objectChanges = 0;
  {
    TwoFieldModel model(scheduler);
    // The connection is not kept in a ScopedConnection, so no local handle disconnects the
    // handler. The zero below therefore comes from the owner's destruction with its change still
    // pending.
    model.signalObjectDidChange().connect([&] { ++objectChanges; });
    model.title.set("gone");
  }
  scheduler.runPending();
  EXPECT_EQ(objectChanges, 0);
}

TEST(ScopedConnectionTest, DisconnectsWhenDestroyedOrReplaced) {
  sigc::signal<void()> signal;
  int calls = 0;
  {
    ScopedConnection connection = signal.connect([&] { ++calls; });
    signal.emit();
    ScopedConnection moved = std::move(connection);
    signal.emit();
    // Assigning drops the old handler before the next emit. The calls add up as 1, then 1 more
    // after the move, then 100 from the new handler alone, giving 102; the emit after the block
    // adds nothing.
    moved = signal.connect([&] { calls += 100; });
    signal.emit();
  }
  signal.emit();
  EXPECT_EQ(calls, 102);
}

TEST(PublishedTest, BindAppliesTheValueNowAndOnEveryChangeUntilDropped) {
  ManualScheduler scheduler;
  TwoFieldModel model(scheduler);
  std::vector<std::string> applied;
  {
    // Binding calls the function at once with "Velmora", then on the change to "Channel". The
    // repeated value and the one set after the block add no entry.
    ScopedConnection binding = model.title.bind([&](const std::string& title) { applied.push_back(title); });
    model.title.set("Channel");
    model.title.set("Channel");
  }
  model.title.set("After");
  EXPECT_EQ(applied, (std::vector<std::string>{"Velmora", "Channel"}));
}

TEST(PublishedTest, AnImmutableListChangesByIdentity) {
  ManualScheduler scheduler;
  struct ListModel : ObservableObject {
    using ObservableObject::ObservableObject;
    Published<ImmutableList<std::string>> names{*this, {}};
  } model(scheduler);
  int changes = 0;
  ScopedConnection counting = model.names.signalChanged().connect([&](const auto&, const auto&) { ++changes; });

  EXPECT_FALSE(model.names.set(ImmutableList<std::string>(std::vector<std::string>{}))) << "all empty lists are one";
  const ImmutableList<std::string> list(std::vector<std::string>{"a", "b"});
  EXPECT_TRUE(model.names.set(list));
  EXPECT_FALSE(model.names.set(list)) << "a copy is the same list";
  // The elements match those already held, but the list was built separately, so it counts as a
  // change. Comparing identity spares a walk over the elements.
  EXPECT_TRUE(model.names.set(ImmutableList<std::string>(std::vector<std::string>{"a", "b"})))
      << "equal elements in a new list are a change";
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(model.names->size(), 2u);
  EXPECT_EQ(model.names->back(), "b");
}

TEST(PublishedTest, AHandlerMaySetTheValueItObserves) {
  ManualScheduler scheduler;
  struct JobsModel : ObservableObject {
    using ObservableObject::ObservableObject;
    Published<std::vector<std::string>> jobs{*this, {}};
  } model(scheduler);
  std::vector<std::vector<std::string>> seenByLater;
  // The first handler reacts to a new job by starting another, as a view
  // starting a download from a jobs handler would.
  ScopedConnection starting = model.jobs.signalChanged().connect([&](const auto&, const auto& current) {
    // The size check ends the recursion: the nested set passes two jobs, so this handler does
    // nothing when it is called again for them.
    if (current.size() == 1) model.jobs.set({current.front(), "second"});
  });
  // Connected second, so it runs after the handler above. The nested set finishes its whole
  // emission inside that handler, which is why the two-job list is seen before the one-job list.
  ScopedConnection reading = model.jobs.signalChanged().connect(
      [&](const auto&, const std::vector<std::string>& current) { seenByLater.push_back(current); });

  model.jobs.set({"first"});
  EXPECT_EQ(model.jobs.get(), (std::vector<std::string>{"first", "second"}));
  ASSERT_EQ(seenByLater.size(), 2u);
  EXPECT_EQ(seenByLater[0], (std::vector<std::string>{"first", "second"})) << "the nested change";
  EXPECT_EQ(seenByLater[1], std::vector<std::string>{"first"}) << "the outer change, as it was";
}
