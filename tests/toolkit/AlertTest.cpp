/*
 * Drives one `Alert` through its life over a parent window: present, replace with a second alert,
 * answer. Both calls append to one `answers` vector, and the second adds 10 to its response, so
 * the vector tells who answered as well as what. The `ModalGuard` is read beside it to show when
 * the alert counts as up.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <gtkmm/applicationwindow.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "support/MainLoop.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "toolkit/Alert.h"

namespace {

constexpr int keep = 1;
constexpr int destroy = 2;

Alert::Content content(const std::string& title) {
  return {Gtk::MessageType::WARNING, title, "<b>Ed & Co</b> \"x\"",
          {{"Keep", keep}, {"_Delete", destroy, true}, {"_Undo", 3, false, true}}, keep};
}

}  // namespace

TEST(AlertTest, ShowsPlainTextAnswersOnceAndHoldsTheModalGuardWhileUp) {
  const auto application = gtkTestApplication();
  Gtk::ApplicationWindow parent;
  parent.set_application(application);
  ModalGuard guard;
  Alert alert;
  alert.setModalGuard(&guard);

  std::vector<int> answers;
  alert.present(parent, content("Delete <i>“News”</i>?"), [&](int response) { answers.push_back(response); });
  Gtk::MessageDialog* dialog = alert.shown();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->get_transient_for(), &parent);
  EXPECT_TRUE(dialog->get_modal());
  // The title carries tags and the body an ampersand, so reading either as markup would change or
  // break the text.
  EXPECT_EQ(dialog->property_text().get_value(), "Delete <i>“News”</i>?");
  EXPECT_FALSE(dialog->property_use_markup().get_value());
  EXPECT_FALSE(dialog->property_secondary_use_markup().get_value());
  auto* remove = dialog->get_widget_for_response(destroy);
  ASSERT_NE(remove, nullptr);
  EXPECT_TRUE(remove->has_css_class("destructive-action"));
  EXPECT_FALSE(dynamic_cast<Gtk::Button*>(remove)->get_use_underline()) << "underscores show as typed";
  EXPECT_TRUE(dynamic_cast<Gtk::Button*>(dialog->get_widget_for_response(3))->get_use_underline());
  EXPECT_FALSE(dialog->get_widget_for_response(keep)->has_css_class("destructive-action"));
  EXPECT_EQ(guard.openModals(), 1);

  // A second alert takes the first down without an answer.
  alert.present(parent, content("Clear All?"), [&](int response) { answers.push_back(10 + response); });
  // Still one and not two: the replaced dialog has given its hold on the guard back.
  EXPECT_EQ(guard.openModals(), 1);
  EXPECT_TRUE(answers.empty());

  // Escape and the close button answer as any button does, once.
  dialog = alert.shown();
  dialog->response(Gtk::ResponseType::DELETE_EVENT);
  dialog->response(destroy);
  // GTK's delete event is -4, so the single entry is 10 - 4 = 6; the later `destroy` response
  // would have added a 12.
  EXPECT_EQ(answers, std::vector<int>{10 + GTK_RESPONSE_DELETE_EVENT});
  EXPECT_EQ(alert.shown(), nullptr);
  EXPECT_FALSE(guard.isRaised());
  drainMainLoop();
}
