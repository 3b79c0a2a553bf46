/*
 * Checks that an IdleInhibitor asks the application only when the effective wish changes, and
 * hands back the cookie it received. The subclass overrides the two calls to the application and
 * records them as text, so no session is needed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gtkmm/window.h>

#include "support/gtk/GtkTestEnvironment.h"
#include "window/chrome/IdleInhibitor.h"

namespace {

// Answers for the session, noting what the application was asked.
class RecordingIdleInhibitor final : public IdleInhibitor {
public:
  using IdleInhibitor::IdleInhibitor;
  std::vector<std::string> asked;

protected:
  unsigned inhibit(Gtk::Application&) override {
    // Cookies count up from 1, so the record shows which request each release belongs to.
    asked.push_back("inhibit " + std::to_string(++lastCookie_));
    return lastCookie_;
  }
  void uninhibit(Gtk::Application&, unsigned cookie) override { asked.push_back("uninhibit " + std::to_string(cookie)); }

private:
  unsigned lastCookie_ = 0;
};

}  // namespace

TEST(IdleInhibitorTest, EachChangeAsksTheApplicationOnceAndGivesItsCookieBack) {
  const auto application = gtkTestApplication();
  Gtk::Window window;
  RecordingIdleInhibitor inhibitor(window);
  inhibitor.setInhibited(true);
  EXPECT_TRUE(inhibitor.asked.empty()) << "no application to ask yet";

  // Joining the application while inhibiting is wanted makes the first request, so the repeated
  // true on the next line adds nothing.
  window.set_application(application);
  inhibitor.setInhibited(true);
  inhibitor.setInhibited(false);
  inhibitor.setInhibited(false);
  inhibitor.setInhibited(true);
  EXPECT_EQ(inhibitor.asked, (std::vector<std::string>{"inhibit 1", "uninhibit 1", "inhibit 2"}))
      << "the window joining its application while wanted asks at once";
  // Ends the open request while the window still has an application.
  inhibitor.setInhibited(false);
  window.unset_application();
}
