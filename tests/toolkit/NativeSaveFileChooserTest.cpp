#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <giomm/file.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "support/MainLoop.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "toolkit/NativeSaveFileChooser.h"

TEST(NativeSaveFileChooserTest, ThePanelProposesTheNameAndAnswersWithTheChosenPath) {
  const auto application = gtkTestApplication();
  TemporaryDirectory folder;
  Gtk::Window parent;
  NativeSaveFileChooser chooser(parent);

  std::optional<std::optional<std::filesystem::path>> answer;
  chooser.chooseSaveFile({"Export Local M3U Playlist", "Export", "Velmora 2026-12-17.m3u", {"m3u"}},
                         [&](std::optional<std::filesystem::path> file) { answer = file; });
  auto* panel = chooser.currentPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->get_title(), "Export Local M3U Playlist");
  EXPECT_EQ(panel->get_accept_label(), "Export");
  EXPECT_EQ(panel->get_action(), Gtk::FileChooser::Action::SAVE);
  EXPECT_TRUE(panel->get_create_folders());
  EXPECT_TRUE(panel->get_modal());
  EXPECT_EQ(panel->get_transient_for(), &parent);
  EXPECT_EQ(panel->get_current_name(), "Velmora 2026-12-17.m3u");
  EXPECT_EQ(panel->get_filters()->get_n_items(), 1u);

  // The user picks a folder and types a name without an extension. The
  // panel looks its first folder up on a later turn, and a folder changed
  // before that is taken back, so the test waits as a user would.
  ASSERT_TRUE(runMainLoopUntil([&] { return panel->get_current_folder() != nullptr; }));
  ASSERT_TRUE(panel->set_current_folder(Gio::File::create_for_path(folder.path().string())));
  ASSERT_TRUE(runMainLoopUntil([&] {
    const auto current = panel->get_current_folder();
    return current && current->get_path() == folder.path().string();
  }));
  panel->set_current_name("Evening");
  ASSERT_TRUE(runMainLoopUntil([&] {
    const auto file = panel->get_file();
    return file && file->get_path() == (folder / "Evening").string();
  }));
  g_signal_emit_by_name(panel->gobj(), "response", GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(answer);
  ASSERT_TRUE(*answer);
  EXPECT_EQ((*answer)->filename(), "Evening");
  ASSERT_TRUE(runMainLoopUntil([&] { return chooser.currentPanel() == nullptr; }));

  answer.reset();
  chooser.chooseSaveFile({"Export Local M3U Playlist", "Export", "x.m3u", {}},
                         [&](std::optional<std::filesystem::path> file) { answer = file; });
  g_signal_emit_by_name(chooser.currentPanel()->gobj(), "response", GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(*answer);
}
