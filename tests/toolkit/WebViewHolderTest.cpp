/*
 * Runs WebViewHolder against a live web view in a real window. The fixture owns the window,
 * showBlankPage gives a script a loaded page to run in, and evaluate turns the callback of
 * evaluateScript into a plain return value by running the main loop. Loads and script answers
 * arrive only while that loop runs, so each is awaited through a counter or a flag. A holder is
 * taken out of the window before it is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <gtkmm/window.h>

#include "platform/ScopedConnection.h"
#include "support/MainLoop.h"
#include "support/TestHttpServer.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "toolkit/WebViewHolder.h"

namespace {

class WebViewHolderTest : public ::testing::Test {
protected:
  WebViewHolderTest() {
    window.set_default_size(320, 180);
    window.present();
  }
  ~WebViewHolderTest() override {
    window.unset_child();
    window.destroy();
  }

  // A holder in the window with an empty page loaded.
  std::unique_ptr<WebViewHolder> showBlankPage(const WebViewHolder::Settings& settings = {}) {
    // The finished load count starts at 0 for a new holder, so reaching 1 means that this page is
    // in place and scripts have a document to run in.
    auto holder = std::make_unique<WebViewHolder>(settings);
    window.set_child(*holder);
    holder->loadHTML("<!DOCTYPE html><html><body></body></html>", "http://127.0.0.1/");
    EXPECT_TRUE(runMainLoopUntil([&] { return holder->finishedLoadCount() == 1; }));
    return holder;
  }

  // What the holder hands back for `script`, waiting for its answer.
  static std::optional<std::string> evaluate(WebViewHolder& holder, const std::string& script) {
    // A separate flag is needed because nullopt is a valid answer: `result` alone could not tell a
    // script that threw from one still running.
    bool answered = false;
    std::optional<std::string> result;
    holder.evaluateScript(script, [&](std::optional<std::string> value) {
      result = std::move(value);
      answered = true;
    });
    EXPECT_TRUE(runMainLoopUntil([&] { return answered; })) << script;
    return result;
  }

  // Members are built in declaration order, so GTK is initialised by the application before the
  // window is made.
  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  Gtk::Window window;
};

struct ScriptCase {
  const char* name;
  const char* script;
  // The expected JSON text, or nullopt where the script throws or does not parse.
  std::optional<std::string> answer;
};

}  // namespace

TEST_F(WebViewHolderTest, AScriptAnswersWithItsValueAsJSONOrNothingWhenItThrows) {
  auto holder = showBlankPage();
  // Text comes back with its JSON quotes, so 'a' + "b" gives four characters, "ab" in quotes.
  // `undefined` has no JSON form and is expected as the bare word, which keeps it apart from the
  // nullopt of a failed script.
  const ScriptCase cases[] = {
      {"Number", "6 * 7", "42"},
      {"Text", "'a' + \"b\"", "\"ab\""},
      {"Object", "({list: [1, true, null]})", "{\"list\":[1,true,null]}"},
      {"Undefined", "undefined", "undefined"},
      {"Thrown", "throw new Error('no')", std::nullopt},
      {"NotJavaScript", "(", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(evaluate(*holder, c.script), c.answer);
  }
  // A script run without an answer still runs.
  holder->runScript("window.ranWithoutAnswer = 1");
  EXPECT_EQ(evaluate(*holder, "window.ranWithoutAnswer"), "1");
}

TEST_F(WebViewHolderTest, AnAnswerArrivingAfterTheHolderWentIsDroppedUncalled) {
  auto holder = showBlankPage();
  bool called = false;
  // The completion's captures go away when WebKit has answered and the
  // answer was dropped.
  auto carried = std::make_shared<int>(0);
  // The shared pointer moves into the callback, so `watch` expires once the callback itself has
  // been destroyed. Waiting for that proves the answer can no longer come, and that nothing still
  // refers to the local `called`.
  std::weak_ptr<int> watch = carried;
  holder->evaluateScript("1", [&called, carried = std::move(carried)](std::optional<std::string>) { called = true; });
  window.unset_child();
  holder.reset();
  ASSERT_TRUE(runMainLoopUntil([&] { return watch.expired(); }));
  EXPECT_FALSE(called);
}

TEST_F(WebViewHolderTest, ARequestCarriesItsHeadersAndEachFinishedLoadIsCounted) {
  TestHttpServer server;
  server.serve("/page", {200, "<!DOCTYPE html><title>page</title>", "text/html"});
  WebViewHolder holder(WebViewHolder::Settings{});
  window.set_child(holder);
  int finished = 0;
  // Declared after the counter it changes, so it disconnects before the counter goes away.
  const ScopedConnection connection = holder.signalLoadFinished().connect([&] { ++finished; });

  holder.loadRequest(server.url("/page"), {{"Referer", "https://example.com/"}, {"X-Velmora-Test", "yes"}});
  ASSERT_TRUE(runMainLoopUntil([&] { return holder.finishedLoadCount() == 1; }));
  EXPECT_EQ(finished, 1);
  // Asserted rather than expected, because front() on an empty request list is undefined.
  ASSERT_EQ(server.requestCount("/page"), 1);
  const auto request = server.requests().front();
  EXPECT_EQ(request.header("Referer"), "https://example.com/");
  EXPECT_EQ(request.header("X-Velmora-Test"), "yes");

  // The count runs on over the life of the holder and covers both ways of loading: the request
  // made it 1, this HTML makes it 2.
  holder.loadHTML("<!DOCTYPE html><p>again</p>", "http://127.0.0.1/");
  ASSERT_TRUE(runMainLoopUntil([&] { return holder.finishedLoadCount() == 2; }));
  EXPECT_EQ(finished, 2);
  // This holder is a local and dies before the fixture's window, so it has to leave the window
  // here.
  window.unset_child();
}

TEST_F(WebViewHolderTest, ThePageMayTakeTheWindowFullScreenOnlyWhenAllowed) {
  EXPECT_FALSE(WebViewHolder(WebViewHolder::Settings{}).allowsPageFullScreen()) << "refused unless asked for";
  WebViewHolder::Settings allowed;
  allowed.pageFullScreen = WebViewHolder::PageFullScreen::allowed;
  EXPECT_TRUE(WebViewHolder(allowed).allowsPageFullScreen());
}
