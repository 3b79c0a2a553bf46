/*
 * Runs a file manager of the test's own on a private session bus and checks how the revealer talks
 * to it and when it falls back to opening the folder. A reveal sends ShowItems over the bus, the
 * fake's handler records the arguments and answers as the test chose, and the opener callback
 * records folder addresses instead of opening anything. Requests, answers and fallbacks all arrive
 * through the main loop, so a test has to run it before looking at what was recorded. The bus is
 * shared by the whole program, while the fake, its connection and its name belong to one test and
 * are withdrawn in TearDown.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "platform/DesktopFileRevealer.h"
#include "platform/GLibPtr.h"
#include "platform/GObjectPtr.h"
#include "support/MainLoop.h"
#include "support/PrivateSessionBus.h"
#include "support/TemporaryDirectory.h"

namespace {

using namespace std::chrono_literals;

// Must agree with the handler below: a list of strings and one string go in, and nothing comes
// back.
constexpr const char* fileManagerInterface =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' name='URIs' direction='in'/>"
    "<arg type='s' name='StartupId' direction='in'/></method>"
    "</interface></node>";

// How the test's file manager answers.
enum class Answer { done, error, never };

// A file manager on the test's own bus that remembers what it was asked to show.
struct FakeFileManager {
  Answer answer = Answer::done;
  std::vector<std::string> shownItems;
  std::optional<std::string> startupId;
  // Set from the callback that reports the name as acquired; startFileManager waits for it.
  bool nameOwned = false;
  // Calls left unanswered, freed with the test.
  std::vector<GObjectPtr<GDBusMethodInvocation>> unanswered;
};

// Builds the expected address with GIO, so that it is escaped by the library's rules rather than
// by hand.
std::string uriOf(const std::filesystem::path& path) {
  const auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path(path.c_str()));
  const GCharPtr uri(g_file_get_uri(file.get()));
  return uri.get();
}

// One private session bus for the whole test program: the process's shared
// session connection, which the revealer uses, is made once and stays with
// the bus it first met.
PrivateSessionBus& testBus() {
  static PrivateSessionBus bus;
  // Initialised after the bus above and on the first call alone, so the shared connection is asked
  // for when the bus has already been constructed. Later calls reuse the stored outcome, and each
  // test that gets here reports a failed connection again.
  static const bool connected = [] {
    GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!shared) return false;
    // It would end the test program when the bus goes away at exit.
    g_dbus_connection_set_exit_on_close(shared, FALSE);
    // The reference stays for the program's life, as the connection does.
    return true;
  }();
  EXPECT_TRUE(connected);
  return bus;
}

class DesktopFileRevealerTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(bus_.isRunning()); }

  // Undoes startFileManager in reverse order. The guards matter because some tests never start a
  // file manager, and a failed assertion can leave the start half done. Giving the name back lets
  // the next test begin without a file manager on the shared bus.
  void TearDown() override {
    if (owner_) g_bus_unown_name(owner_);
    if (registration_) g_dbus_connection_unregister_object(connection_.get(), registration_);
    if (connection_) g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
  }

  // Puts the test's file manager on the bus, answering as told.
  void startFileManager(Answer answer) {
    fileManager_.answer = answer;
    GErrorOwner error;
    // A connection apart from the process's shared one, so the revealer's call travels over the
    // bus as it would to another program. The message bus flag makes GDBus introduce itself to the
    // bus, without which it could not own a name.
    connection_ = GObjectPtr<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(
        bus_.address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out()));
    ASSERT_TRUE(connection_) << (error ? error.get()->message : "");
    const std::unique_ptr<GDBusNodeInfo, GLibFree<g_dbus_node_info_unref>> node(
        g_dbus_node_info_new_for_xml(fileManagerInterface, nullptr));
    // The handler captures nothing, as a C callback requires; its state comes in through the last
    // argument, which is the fake given at registration.
    static const GDBusInterfaceVTable vtable{
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
           GDBusMethodInvocation* invocation, gpointer data) {
          auto* fake = static_cast<FakeFileManager*>(data);
          if (g_strcmp0(method, "ShowItems") == 0) {
            GVariantIter* iterator = nullptr;
            const gchar* startup = nullptr;
            // The iterator is newly made and must be freed, which the next line sees to. The
            // strings read with & are borrowed from the parameters, so they are copied into the
            // fake before the call ends.
            g_variant_get(parameters, "(as&s)", &iterator, &startup);
            const std::unique_ptr<GVariantIter, GLibFree<g_variant_iter_free>> items(iterator);
            const gchar* item = nullptr;
            while (g_variant_iter_next(items.get(), "&s", &item)) fake->shownItems.emplace_back(item);
            fake->startupId = startup;
          }
          switch (fake->answer) {
            case Answer::done:
              // No value stands for an empty reply, which fits a method without output arguments.
              g_dbus_method_invocation_return_value(invocation, nullptr);
              break;
            case Answer::error:
              g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                         "No window to show it in");
              break;
            case Answer::never:
              // Holding the invocation without answering it leaves the caller waiting until its
              // own time limit runs out.
              fake->unanswered.push_back(GObjectPtr<GDBusMethodInvocation>::ref(invocation));
              break;
          }
        },
        nullptr, nullptr, {}};
    // The object is registered before the name is requested, so whoever finds the name on the bus
    // also finds the object. The fake is passed as a bare pointer and has to outlive the
    // registration.
    registration_ = g_dbus_connection_register_object(connection_.get(), "/org/freedesktop/FileManager1",
                                                      node->interfaces[0], &vtable, &fileManager_, nullptr, nullptr);
    ASSERT_GT(registration_, 0u);
    owner_ = g_bus_own_name_on_connection(
        connection_.get(), "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer data) { static_cast<FakeFileManager*>(data)->nameOwned = true; },
        nullptr, &fileManager_, nullptr);
    // The name is granted through the main loop. Revealing before that could find no owner and
    // take the fallback instead.
    ASSERT_TRUE(runMainLoopUntil([&] { return fileManager_.nameOwned; }));
  }

  PrivateSessionBus& bus_ = testBus();
  GObjectPtr<GDBusConnection> connection_;
  guint registration_ = 0;
  guint owner_ = 0;
  FakeFileManager fileManager_;
  TemporaryDirectory folder_;
  std::vector<std::string> openedFolders_;
  // Declared after the list its callback fills, so it is destroyed before that list.
  DesktopFileRevealer revealer_{[this](const std::string& uri) { openedFolders_.push_back(uri); }};
};

TEST_F(DesktopFileRevealerTest, TheSessionFileManagerIsAskedToSelectTheFile) {
  startFileManager(Answer::done);
  writeFile(folder_ / "Clip One.ts", "x");
  revealer_.revealFile(folder_ / "Clip One.ts");
  // The file manager answers on this main loop: a reveal that waited for it
  // would not return before it had answered.
  EXPECT_TRUE(fileManager_.shownItems.empty());
  ASSERT_TRUE(runMainLoopUntil([&] { return !fileManager_.shownItems.empty(); }));
  const std::string uri = uriOf(folder_ / "Clip One.ts");
  EXPECT_EQ(fileManager_.shownItems, std::vector<std::string>{uri});
  EXPECT_NE(uri.find("Clip%20One.ts"), std::string::npos);
  EXPECT_EQ(fileManager_.startupId, "");
  // Gives a mistaken fallback the chance to run; without it the list could be empty merely because
  // nothing had been dispatched yet.
  drainMainLoop();
  EXPECT_TRUE(openedFolders_.empty());
}

TEST_F(DesktopFileRevealerTest, AnyFileNameGoesOutAsAFileUri) {
  startFileManager(Answer::done);
  const auto file = folder_ / "Rec #2 100% café 録画.mp4";
  writeFile(file, "x");
  revealer_.revealFile(file);
  ASSERT_TRUE(runMainLoopUntil([&] { return !fileManager_.shownItems.empty(); }));
  ASSERT_EQ(fileManager_.shownItems.size(), 1u);
  const std::string& uri = fileManager_.shownItems.front();
  EXPECT_EQ(uri.rfind("file:///", 0), 0u) << uri;
  // Escaping works on UTF-8 bytes: the space becomes %20, # becomes %23, % becomes %25 and é
  // becomes the two bytes %C3%A9. A bare # would start a fragment and cut the name short.
  EXPECT_NE(uri.find("Rec%20%232%20100%25%20caf%C3%A9%20%E9%8C%B2%E7%94%BB.mp4"), std::string::npos) << uri;
  // Decoding the address must give back the very same path, which also covers the folders in front
  // of the name.
  const GCharPtr path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
  ASSERT_TRUE(path);
  EXPECT_EQ(std::string(path.get()), file.string());
}

struct FallbackCase {
  std::string name;
  // Empty means that no file manager is put on the bus at all, as opposed to one that is there but
  // fails or stays silent.
  std::optional<Answer> answer;
};

class DesktopFileRevealerFallbackTest : public DesktopFileRevealerTest,
                                        public testing::WithParamInterface<FallbackCase> {};

TEST_P(DesktopFileRevealerFallbackTest, WithoutAnAnswerTheFolderOpens) {
  if (GetParam().answer) startFileManager(*GetParam().answer);
  const auto file = folder_ / "Rec #1.mp4";
  writeFile(file, "x");
  revealer_.revealFile(file);
  // The fallback does not run inside revealFile, even when nobody owns the name; it needs the main
  // loop.
  EXPECT_TRUE(openedFolders_.empty());
  // Unanswered, the call gives up after 5 s.
  ASSERT_TRUE(runMainLoopUntil([&] { return !openedFolders_.empty(); }, 15s));
  // The fallback opens the folder that holds the file, once, and not the file itself.
  EXPECT_EQ(openedFolders_, std::vector<std::string>{uriOf(folder_.path())});
  // A file manager that was there was asked first.
  if (GetParam().answer) {
    EXPECT_EQ(fileManager_.shownItems, std::vector<std::string>{uriOf(file)});
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, DesktopFileRevealerFallbackTest,
                         testing::Values(FallbackCase{"NoFileManager", std::nullopt},
                                         FallbackCase{"ErrorReply", Answer::error},
                                         FallbackCase{"NoReply", Answer::never}),
                         [](const testing::TestParamInfo<FallbackCase>& info) { return info.param.name; });

TEST_F(DesktopFileRevealerTest, OpeningAFolderGoesToTheOpener) {
  revealer_.openFolder(folder_.path());
  // Checked without running the main loop, so the opener must have been called before openFolder
  // returned.
  EXPECT_EQ(openedFolders_, std::vector<std::string>{uriOf(folder_.path())});
}

}  // namespace
