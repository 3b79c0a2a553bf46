#pragma once

#include <functional>
#include <optional>
#include <string>

class FinderWebView;

// The stream finder's content rule list on WebKit: rules in WebKit's JSON
// form, compiled by WebKit's content-filter store (kept under the user's
// cache folder, velmora/content-filters), attached to every registered finder
// view while attaching is on and to none while it is off. Views are held
// weakly: one that goes leaves the list by itself. WebKit is loaded with the
// first use. Main thread only.
class FinderContentRules {
public:
  // None on success, else WebKit's reason (e.g. an unsupported pattern).
  using CompileCompletion = std::function<void(std::optional<std::string> error)>;

  static FinderContentRules& shared();

  // Compiles `json` under `identifier`, off the main loop in WebKit's own
  // processes. On success the new list takes the place of the attached one
  // wherever lists are attached; a failure changes nothing. `completion`
  // runs on the main loop, also when WebKit cannot be loaded.
  void compile(const std::string& identifier, const std::string& json, CompileCompletion completion);
  // A view registered while attaching is on gets the list at once.
  void registerView(FinderWebView& view);
  void unregisterView(FinderWebView& view);
  void setAttached(bool attached);

private:
  FinderContentRules() = default;
};
