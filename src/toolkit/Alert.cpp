/*
 * Builds a new message dialog for each alert and takes it down through dismiss(), whether it was
 * answered, replaced or withdrawn. A response dismisses first and answers second, so the answer
 * may present the next alert on this same object.
 */
#include "toolkit/Alert.h"

#include <utility>

void Alert::present(Gtk::Window& parent, const Content& content, Answer answer) {
  dismiss();
  dialog_ = std::make_unique<Gtk::MessageDialog>(parent, content.title, false, content.type, Gtk::ButtonsType::NONE,
                                                 true);
  dialog_->set_message(content.title, false);
  dialog_->set_secondary_text(content.message, false);
  for (const auto& button : content.buttons) {
    auto* widget = dialog_->add_button(button.title, button.response);
    widget->set_use_underline(button.mnemonic);
    if (button.destructive) widget->add_css_class("destructive-action");
  }
  dialog_->set_default_response(content.defaultResponse);
  response_ = dialog_->signal_response().connect([this, answer = std::move(answer)](int response) {
    // A copy: the handler goes away with the dialog in dismiss().
    const Answer act = answer;
    dismiss();
    if (act) act(response);
  });
  // Raised only after the dismiss() above has let go of the previous alert's hold.
  if (guard_) hold_ = guard_->raise();
  dialog_->present();
}

void Alert::dismiss() {
  hold_ = {};
  if (!dialog_) return;
  response_ = {};
  std::shared_ptr<Gtk::MessageDialog> dialog(std::move(dialog_));
  dialog->hide();
  // The empty task exists only to own the dialog until the main loop has run it.
  scheduler_.post([dialog] {});
}
