#pragma once

#include <functional>
#include <optional>
#include <string>

#include "playback/PlaylistEntry.h"
#include "toolkit/LongListRow.h"
#include "toolkit/PlainTooltip.h"
#include "toolkit/SymbolButton.h"

// One row of the IPTV channel list: a long-list row that plays its entry,
// showing the logo, the name and the metadata line, with a round save button
// at its trailing end. Its context menu ("Play", "Save to Local M3U") is the
// list's one menu, opened on the row's signalContextMenu. Hovering is the
// style's :hover, so it belongs to the pointer, never to an entry. A list
// view recycles rows: bind() sets every state anew. Main loop only.
class IPTVChannelRow final : public LongListRow {
public:
  struct Binding {
    PlaylistEntry entry;
    // The English country name, or "Other" without a code.
    std::string countryName;
    bool isCurrent = false;
    bool isSaved = false;
    std::function<void()> onPlay;
    std::function<void()> onSave;
  };

  explicit IPTVChannelRow(LogoLoader& loader = LogoLoader::shared());

  void bind(Binding binding);
  // Drops the actions and the logo's load, for a row put aside.
  void unbind();
  // For a change of the playing address or of the saved links.
  void setStates(bool isCurrent, bool isSaved);

  const PlaylistEntry* entry() const { return binding_ ? &binding_->entry : nullptr; }
  bool isSaved() const { return binding_ && binding_->isSaved; }
  SymbolButton& saveButton() { return save_; }
  const std::string& saveTooltip() const { return saveTooltip_.text(); }

  // The save action's texts for a saved and an unsaved entry.
  static const char* saveItemText(bool isSaved);
  static const char* saveIconName(bool isSaved);

private:
  void applySaved();
  void play();
  void save();

  // Absent while the row is put aside.
  std::optional<Binding> binding_;
  SymbolButton& save_;
  PlainTooltip saveTooltip_{save_, PlainTooltip::Naming::namesWidget};
};
