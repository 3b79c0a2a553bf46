#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "support/MainLoop.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "toolkit/NativeFileChooser.h"

TEST(NativeFileChooserTest, TheAnswerOfThePanelReachesTheCaller) {
  const auto application = gtkTestApplication();
  TemporaryDirectory folder;
  writeFile(folder / "My List.m3u", "#EXTM3U\n");
  NativeFileChooser chooser;

  // The outer optional says whether the callback ran, the inner one what it was given, so a
  // cancelled panel ends as an engaged outer value around nullopt.
  std::optional<std::optional<Url>> answer;
  chooser.chooseFile({"Import M3U Playlist", "Import", {"m3u"}}, [&](std::optional<Url> file) { answer = file; });
  auto* panel = chooser.currentPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->get_title(), "Import M3U Playlist");
  EXPECT_EQ(panel->get_accept_label(), "Import");
  ASSERT_TRUE(panel->set_file(Gio::File::create_for_path((folder / "My List.m3u").string())));
  // The panel reads its folder asynchronously before it reports the choice.
  ASSERT_TRUE(runMainLoopUntil([&] { return panel->get_file() != nullptr; }));
  g_signal_emit_by_name(panel->gobj(), "response", GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(answer);
  ASSERT_TRUE(*answer);
  EXPECT_EQ((*answer)->lastPathComponent(), "My List.m3u");
  // The answer comes first and the panel is let go later. Waiting here keeps the second request
  // from being tested against the panel of the first.
  ASSERT_TRUE(runMainLoopUntil([&] { return chooser.currentPanel() == nullptr; }));

  // Emptied so that the cancel check cannot pass on the answer left by the accepted panel.
  answer.reset();
  chooser.chooseFile({"Choose Media to Play", std::nullopt, {"mp4"}}, [&](std::optional<Url> file) { answer = file; });
  g_signal_emit_by_name(chooser.currentPanel()->gobj(), "response", GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(*answer);
}

TEST(NativeFileChooserTest, AFolderPanelStartsInItsFolderAndAnswersWithAFolder) {
  const auto application = gtkTestApplication();
  TemporaryDirectory parent;
  std::filesystem::create_directory(parent / "Downloads");
  NativeFileChooser chooser;

  // The extension is there to be disregarded: with chooseFolder set, the panel's filter list must
  // stay empty.
  FileChooser::Options options{"Choose HLS Download Folder", "Choose", {"ignored"}};
  options.chooseFolder = true;
  options.initialFolder = Url::fromFilePath(parent.path().string());
  std::optional<std::optional<Url>> answer;
  chooser.chooseFile(options, [&](std::optional<Url> folder) { answer = folder; });
  auto* panel = chooser.currentPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->get_action(), Gtk::FileChooser::Action::SELECT_FOLDER);
  EXPECT_TRUE(panel->get_filters()->get_n_items() == 0u) << "a folder panel filters no files";
  // The panel reads its folder asynchronously.
  ASSERT_TRUE(runMainLoopUntil([&] { return panel->get_current_folder() != nullptr; }));
  EXPECT_EQ(panel->get_current_folder()->get_path(), parent.path().string());
  ASSERT_TRUE(panel->set_file(Gio::File::create_for_path((parent / "Downloads").string())));
  // Until the selection lands, a folder panel answers with the folder it shows.
  ASSERT_TRUE(runMainLoopUntil([&] {
    const auto file = panel->get_file();
    return file && file->get_path() == (parent / "Downloads").string();
  }));
  g_signal_emit_by_name(panel->gobj(), "response", GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ((*answer)->filePath(), (parent / "Downloads").string());
}

TEST(NativeFileChooserTest, TheModalGuardIsRaisedWhileAPanelShowsAndOnceForAReplacedOne) {
  const auto application = gtkTestApplication();
  ModalGuard guard;
  NativeFileChooser chooser;
  chooser.setModalGuard(&guard);

  int answers = 0;
  chooser.chooseFile({"Choose Media to Play", std::nullopt, {}}, [&](std::optional<Url>) { ++answers; });
  EXPECT_EQ(guard.openModals(), 1);
  // Asking again takes the first panel down; the count stays one.
  chooser.chooseFile({"Choose Media to Play", std::nullopt, {}}, [&](std::optional<Url>) { ++answers; });
  EXPECT_EQ(guard.openModals(), 1);
  g_signal_emit_by_name(chooser.currentPanel()->gobj(), "response", GTK_RESPONSE_CANCEL);
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(guard.isRaised());

  // A guard that goes before the panel's hold leaves nothing dangling.
  {
    ModalGuard shortLived;
    chooser.setModalGuard(&shortLived);
    chooser.chooseFile({"Choose Media to Play", std::nullopt, {}}, [](std::optional<Url>) {});
    EXPECT_TRUE(shortLived.isRaised());
  }
  chooser.setModalGuard(nullptr);
  g_signal_emit_by_name(chooser.currentPanel()->gobj(), "response", GTK_RESPONSE_CANCEL);
}
