#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "platform/Scheduler.h"
#include "platform/ScopedConnection.h"
#include "toolkit/ModalGuard.h"

// One alert at a time, modal for its parent: a title and a message shown as
// plain text (names and paths as typed, never markup), buttons in order. Every
// way out (a button, Escape, the window's close) answers once; the dialog is
// hidden at once and freed on the next turn, because it may be inside its own
// signal. The window's modal guard is raised while it shows. Main thread only.
class Alert {
public:
  struct Button {
    std::string title;
    int response;
    // Drawn as the one that destroys something.
    bool destructive = false;
    // Whether an underscore in the title marks its access key.
    bool mnemonic = false;
  };
  struct Content {
    Gtk::MessageType type = Gtk::MessageType::INFO;
    std::string title;
    std::string message;
    std::vector<Button> buttons;
    // What Return answers.
    int defaultResponse = 0;
  };
  using Answer = std::function<void(int response)>;

  explicit Alert(Scheduler& scheduler = Scheduler::main()) : scheduler_(scheduler) {}
  Alert(const Alert&) = delete;
  Alert& operator=(const Alert&) = delete;
  ~Alert() { dismiss(); }

  // `guard` must outlive the alert; null for none.
  void setModalGuard(ModalGuard* guard) { guard_ = guard; }

  // Takes any alert still up down without an answer, then shows this one.
  // `parent` must outlive it.
  void present(Gtk::Window& parent, const Content& content, Answer answer);
  // Takes the alert down without an answer.
  void dismiss();

  Gtk::MessageDialog* shown() const { return dialog_.get(); }

private:
  Scheduler& scheduler_;
  ModalGuard* guard_ = nullptr;
  std::unique_ptr<Gtk::MessageDialog> dialog_;
  ScopedConnection response_;
  ModalGuard::Hold hold_;
};
