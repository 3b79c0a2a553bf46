#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "V3E8Vadazoz/engine/SnifferSavedWebsite.h"
#include "platform/ScopedConnection.h"
#include "toolkit/LongListRow.h"
#include "toolkit/PlainTooltip.h"
#include "toolkit/SymbolButton.h"

// One entry of the web list: its badge (a bookmark for a favourite, else a
// globe), title, address in monospace, time and visits, drawn by the row,
// and the star, "Open in New Tab", "Copy URL" and "Remove" buttons, its only
// children; a click elsewhere on the row, Enter or Space opens the entry.
// Titles and addresses are shown as plain text. A long-list row, made once
// and shown with entry after entry. Main thread only.
class SnifferWebListRow final : public LongListRow {
public:
  using Action = std::function<void(const SnifferSavedWebsite& site)>;
  struct Actions {
    Action select;
    Action openInNewTab;
    Action toggleFavorite;
    Action copy;
    Action remove;
  };

  explicit SnifferWebListRow(Actions actions);

  // Shows `site` under `shownTitle` (its display title), its time already
  // said relative to now.
  void show(const SnifferSavedWebsite& site, const std::string& shownTitle, const std::string& relativeTime);
  void show(const SnifferSavedWebsite& site, const std::string& relativeTime) {
    show(site, site.displayTitle(), relativeTime);
  }
  // "• N visits" from two visits on, else nothing.
  static std::string visitsText(std::int64_t visitCount);
  // The line under the address: the time, then the visits when there are.
  static std::string timeLine(const std::string& relativeTime, std::int64_t visitCount);
  static const char* badgeSymbol(bool favorite);

  SymbolButton& starButton() { return *star_; }
  const PlainTooltip& starTooltip() const { return *starTooltip_; }
  SymbolButton& openButton() { return *open_; }
  SymbolButton& copyButton() { return *copy_; }
  SymbolButton& removeButton() { return *remove_; }

private:
  SymbolButton* addButton(const char* iconName, int size, const char* styleClass, const char* tooltip,
                         Action Actions::*action);
  void showFavorite(bool favorite);

  Actions actions_;
  SnifferSavedWebsite site_;
  SymbolButton* star_ = nullptr;
  SymbolButton* open_ = nullptr;
  SymbolButton* copy_ = nullptr;
  SymbolButton* remove_ = nullptr;
  std::vector<std::unique_ptr<PlainTooltip>> tooltips_;
  PlainTooltip* starTooltip_ = nullptr;
  std::optional<bool> shownFavorite_;
  std::vector<ScopedConnection> connections_;
};
