#pragma once

#include <functional>
#include <string>

#include "platform/ScopedConnection.h"
#include "toolkit/LongListRow.h"
#include "toolkit/PlainTooltip.h"
#include "toolkit/SymbolButton.h"

// One domain of the block list: a globe, the domain as plain text in one
// line (its middle ellipsized, the whole domain its tooltip), and its
// delete button, the row's only child. A long-list row, made once and
// shown with domain after domain. Main thread only.
class SnifferDomainRow final : public LongListRow {
public:
  explicit SnifferDomainRow(std::function<void(const std::string& domain)> remove);

  void show(const std::string& domain);
  // The delete button's tooltip for `domain`.
  static std::string deleteTooltip(const std::string& domain);

  const std::string& domain() const { return domain_; }
  SymbolButton& deleteButton() { return delete_; }
  const PlainTooltip& deleteButtonTooltip() const { return tooltip_; }

private:
  std::function<void(const std::string&)> remove_;
  std::string domain_;
  SymbolButton& delete_;
  PlainTooltip tooltip_{delete_, PlainTooltip::Naming::namesWidget};
  ScopedConnection clicked_;
};
