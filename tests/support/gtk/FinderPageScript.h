#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "support/MainLoop.h"
#include "toolkit/FinderWebView.h"

// Runs `script` in a finder tab's page and waits for its value, as JSON;
// nothing when the script failed or the page gave no answer within 20 s.
inline std::optional<std::string> pageScriptValue(FinderWebView& page, const std::string& script) {
  bool answered = false;
  std::optional<std::string> result;
  page.evaluateScript(script, [&](std::optional<std::string> value) {
    result = std::move(value);
    answered = true;
  });
  if (!runMainLoopUntil([&] { return answered; }, std::chrono::seconds(20))) return std::nullopt;
  return result;
}
