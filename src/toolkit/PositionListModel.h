#pragma once

#include <giomm/listmodel.h>
#include <glibmm/refptr.h>

// A list model of as many rows as a long list's filter result shows, whose items are
// made only when a list view asks for one (only for rows near the visible
// part), so that a new result of a hundred thousand entries costs at most one
// items-changed and no objects. The items carry nothing: a row reads its
// entry by its position, so the view rebinds the rows it keeps itself.
// Main loop only.
class PositionListModel {
public:
  PositionListModel();
  ~PositionListModel();
  PositionListModel(const PositionListModel&) = delete;
  PositionListModel& operator=(const PositionListModel&) = delete;

  // Sets the number of rows, as one items-changed at the end of the list
  // (none when it stays). The rows before stay as far as the model says:
  // GTK 4.8 would make new row widgets for every replaced item, a few
  // hundred per keystroke, so their owner rebinds them instead.
  void resize(unsigned count);
  unsigned count() const;

  Glib::RefPtr<Gio::ListModel> model() const { return model_; }

private:
  Glib::RefPtr<Gio::ListModel> model_;
};
