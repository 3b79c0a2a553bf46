/*
 * Binds one local list row to two entries in turn and checks that text, playing mark and button
 * actions belong to the latest binding alone. The row sits in a presented window and is awaited
 * until mapped; clicks then run callbacks that write to a shared list of actions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gtkmm/window.h>

#include "support/MainLoop.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/LongListRowInput.h"
#include "window/localm3u/LocalM3UChannelRow.h"

namespace {

void click(SymbolButton& button) { clickSymbolButton(button); }

// The name also becomes part of the address as it stands, so it has to be valid there: the parsed
// result is dereferenced unchecked.
PlaylistEntry entryNamed(const std::string& name) {
  return PlaylistEntry{Uuid::random(), name, *Url::parse("http://127.0.0.1:9/" + name + ".m3u8"), std::nullopt,
                       std::nullopt, std::nullopt};
}

}  // namespace

TEST(LocalM3UChannelRowTest, ABindShowsItsEntryAndActionsOnly) {
  auto application = gtkTestApplication();
  LogoLoader loader;
  Gtk::Window window;
  auto& row = *Gtk::make_managed<LocalM3UChannelRow>(loader);
  window.set_child(row);
  window.present();
  ASSERT_TRUE(runMainLoopUntil([&] { return row.get_mapped(); }));
  std::vector<std::string> actions;
  // Makes a callback that keeps its own copy of the text but writes to the shared list, which must
  // therefore outlive the clicks.
  const auto note = [&](std::string what) { return [&actions, what] { actions.push_back(what); }; };

  row.bind({entryNamed("First"), true, "Germany  \u00B7  News", note("play first"), note("edit first"),
            note("delete first")});
  EXPECT_TRUE(row.has_css_class("current"));
  EXPECT_TRUE(row.isCurrent());
  EXPECT_EQ(row.subtitle(), std::optional<std::string>("Germany  \u00B7  News"));
  EXPECT_EQ(row.action(), "Play First");
  EXPECT_EQ(row.editButton().get_tooltip_text(), "Edit");
  EXPECT_EQ(row.deleteButton().get_tooltip_text(), "Delete");
  EXPECT_EQ(row.editButton().get_first_child(), nullptr) << "each button is one widget";
  EXPECT_EQ(row.deleteButton().get_first_child(), nullptr);

  // Without metadata the name line stands alone; nothing of the first entry stays.
  row.bind({entryNamed("Second"), false, std::nullopt, note("play second"), note("edit second"),
            note("delete second")});
  EXPECT_FALSE(row.has_css_class("current"));
  EXPECT_FALSE(row.isCurrent());
  EXPECT_EQ(row.subtitle(), std::nullopt);
  EXPECT_EQ(row.title(), "Second");
  EXPECT_EQ(row.action(), "Play Second");
  clickRow(row);
  click(row.editButton());
  click(row.deleteButton());
  // No "first" action appears, so the second binding replaced all three callbacks instead of
  // adding to them.
  EXPECT_EQ(actions, (std::vector<std::string>{"play second", "edit second", "delete second"}));

  // The playing mark can change without a new binding; unbind then has to clear it as well as the
  // actions.
  row.setCurrent(true);
  EXPECT_TRUE(row.has_css_class("current"));
  row.unbind();
  EXPECT_FALSE(row.has_css_class("current"));
  click(row.deleteButton());
  // Still the three from before: the delete click on the unbound row reached nothing.
  EXPECT_EQ(actions.size(), 3u);
}
