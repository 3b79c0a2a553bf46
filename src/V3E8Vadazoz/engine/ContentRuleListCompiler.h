#pragma once

#include <functional>
#include <memory>
#include <string>

// A compiled content rule list, as the web engine hands it back; the ad
// blocker only holds it and attaches it to web views.
class ContentRuleList {
public:
  virtual ~ContentRuleList() = default;
};

// Where the ad blocker's rule lists are compiled (the web engine's content
// filter store). Main thread only.
class ContentRuleListCompiler {
public:
  // The list, or null when the text did not compile.
  using Completion = std::function<void(std::shared_ptr<const ContentRuleList> list)>;

  virtual ~ContentRuleListCompiler() = default;

  // Compiles `json` under `identifier`, replacing what was stored under it,
  // and calls `completion` once, on the main loop (possibly before it
  // returns).
  virtual void compile(const std::string& identifier, const std::string& json, Completion completion) = 0;
};
