#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/MainLoop.h"
#include "surface/YouTubeHostingView.h"

// Reads a web player's page by running scripts in it, waiting on their
// answers rather than on time.
class WebPageProbe {
public:
  explicit WebPageProbe(YouTubeHostingView& view) : view_(view) {}

  // The script's value as JSON, or none when it threw or took too long.
  std::optional<std::string> evaluate(const std::string& script) {
    bool answered = false;
    std::optional<std::string> result;
    view_.evaluateScript(script, [&](std::optional<std::string> value) {
      result = std::move(value);
      answered = true;
    });
    if (!runMainLoopUntil([&] { return answered; })) return std::nullopt;
    return result;
  }

  // The script's value, through the page's own JSON (a page object holding
  // functions cannot cross to this process as it is); null for undefined.
  nlohmann::json value(const std::string& script) {
    const auto text = evaluate("JSON.stringify(" + script + ")");
    if (!text || *text == "undefined") return nlohmann::json();
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_string()) return nlohmann::json();
    return nlohmann::json::parse(json.get<std::string>(), nullptr, false);
  }

  // Asks `condition` again and again until the page answers true.
  bool waitUntil(const std::string& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (evaluate("!!(" + condition + ")") == "true") return true;
      runMainLoopUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    return false;
  }

private:
  YouTubeHostingView& view_;
};
