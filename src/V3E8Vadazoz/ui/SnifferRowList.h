#pragma once

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtkmm/listitem.h>
#include <gtkmm/listview.h>
#include <gtkmm/noselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>

#include "platform/ScopedConnection.h"
#include "toolkit/PositionListModel.h"

// A long list of the finder's popovers: rows of type `Row` exist only near
// the visible part and show the entry at their position of the shown
// result. A new result is one change of the row count, with the rows on
// hand shown again, so a keystroke over ten thousand entries makes no
// widget. Main thread only; `show` must not outlive the list's owner.
template <typename Row>
class SnifferRowList {
public:
  using MakeRow = std::function<Row*()>;
  using ShowRow = std::function<void(Row& row, unsigned position)>;

  SnifferRowList(MakeRow makeRow, ShowRow show) : makeRow_(std::move(makeRow)), show_(std::move(show)) {
    auto factory = Gtk::SignalListItemFactory::create();
    connections_.emplace_back(factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
      item->set_activatable(false);
      item->set_selectable(false);
      item->set_child(*makeRow_());
    }));
    connections_.emplace_back(factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
      auto* row = dynamic_cast<Row*>(item->get_child());
      if (!row) return;
      bound_[row] = item;
      if (item->get_position() < positions_.count()) show_(*row, item->get_position());
    }));
    const auto forget = [this](const Glib::RefPtr<Gtk::ListItem>& item) {
      bound_.erase(dynamic_cast<Row*>(item->get_child()));
    };
    connections_.emplace_back(factory->signal_unbind().connect(forget));
    connections_.emplace_back(factory->signal_teardown().connect(forget));
    list_ = Gtk::make_managed<Gtk::ListView>(Gtk::NoSelection::create(positions_.model()), factory);
    list_->add_css_class("velmora-finder-rows");
    scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller_->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_->set_child(*list_);
  }
  // The list view, a child of the owner's, goes after this: its rows'
  // teardown must not reach here.
  ~SnifferRowList() { connections_.clear(); }
  SnifferRowList(const SnifferRowList&) = delete;
  SnifferRowList& operator=(const SnifferRowList&) = delete;

  // The list, a managed widget for its owner to place.
  Gtk::ScrolledWindow& scroller() { return *scroller_; }

  // Shows a result of `count` entries: the rows on hand show their
  // position's new entry.
  void showCount(unsigned count) {
    positions_.resize(count);
    for (auto& [row, item] : bound_) {
      if (item->get_position() < count) show_(*row, item->get_position());
    }
  }
  unsigned count() const { return positions_.count(); }

private:
  MakeRow makeRow_;
  ShowRow show_;
  PositionListModel positions_;
  std::unordered_map<Row*, Glib::RefPtr<Gtk::ListItem>> bound_;
  Gtk::ListView* list_ = nullptr;
  Gtk::ScrolledWindow* scroller_ = nullptr;
  std::vector<ScopedConnection> connections_;
};
