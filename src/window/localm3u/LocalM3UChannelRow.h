#pragma once

#include <functional>
#include <optional>
#include <string>


#include "playback/PlaylistEntry.h"
#include "toolkit/LongListRow.h"
#include "toolkit/SymbolButton.h"

// One row of the saved-link list: a long-list row that plays its entry,
// showing the logo, the name and the optional metadata line, with the edit
// and delete buttons at its trailing end. It has no context menu. Hovering
// is the style's :hover (the buttons count as the row). A list view
// recycles rows: bind() sets every state anew. Main loop only.
class LocalM3UChannelRow final : public LongListRow {
public:
  struct Binding {
    PlaylistEntry entry;
    bool isCurrent = false;
    // Absent: the row has the name line only.
    std::optional<std::string> metadata;
    std::function<void()> onPlay;
    std::function<void()> onEdit;
    std::function<void()> onDelete;
  };

  explicit LocalM3UChannelRow(LogoLoader& loader = LogoLoader::shared());

  void bind(Binding binding);
  // Drops the actions and the logo's load, for a row put aside.
  void unbind();
  void setCurrent(bool isCurrent);

  const PlaylistEntry* entry() const { return binding_ ? &binding_->entry : nullptr; }
  SymbolButton& editButton() { return edit_; }
  SymbolButton& deleteButton() { return delete_; }

private:
  // Runs one of the bound actions; it may rebind or unbind this row.
  void run(std::function<void()> Binding::*action);

  std::optional<Binding> binding_;
  SymbolButton& edit_;
  SymbolButton& delete_;
};
