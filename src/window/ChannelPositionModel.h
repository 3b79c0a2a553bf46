#pragma once

#include <giomm/listmodel.h>
#include <glibmm/refptr.h>

// A list model of as many rows as a filter result shows, whose items are
// made only when a list view asks for one (only for rows near the visible
// part), so that a new result of a hundred thousand entries is one
// items-changed and no objects. The items carry nothing: a row reads its
// entry by its position. Main loop only.
class ChannelPositionModel {
public:
  ChannelPositionModel();
  ~ChannelPositionModel();
  ChannelPositionModel(const ChannelPositionModel&) = delete;
  ChannelPositionModel& operator=(const ChannelPositionModel&) = delete;

  // Replaces every row: one items-changed, even when the count stays, since
  // the entries behind the positions changed.
  void reset(unsigned count);
  unsigned count() const;

  Glib::RefPtr<Gio::ListModel> model() const { return model_; }

private:
  Glib::RefPtr<Gio::ListModel> model_;
};
