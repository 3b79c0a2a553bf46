#pragma once

#include <string>
#include <string_view>
#include <vector>

// The ad blocker's content rule list as JSON, built so that the web engine
// compiles it: its patterns support no alternatives, and one rule it refuses
// fails the whole list. So every domain and every path piece is a block rule
// of its own whose text is matched literally (each regular-expression
// metacharacter escaped), then media addresses are let through again, then
// ad elements are hidden on every page.
namespace AdBlockRuleList {

inline constexpr const char* identifier = "NUVAdBlocker";

// The path pieces of the compiled list, in order.
inline constexpr const char* blockedPaths[] = {"/adservice/", "/pagead/", "/adsystem/",
                                               "/popunder",   "/onclickads", "/adserver/"};

// The characters a url-filter pattern reads as syntax.
inline constexpr std::string_view metacharacters = "\\.*+?^$()[]{}|";

// The elements hidden on every page.
inline constexpr const char* hiddenElements =
    ".ad, .ads, .ad-banner, .advertisement, .ad-box, .ad-container, .adsbygoogle, [id^='ad_'], "
    "[id^='google_ads_'], [class*='banner-ad'], [class*='ad-banner'], .popup-overlay, .popunder, #popunder, "
    ".video-ad-overlay, .preroll-ad, .ad-overlay, iframe[src*='doubleclick'], iframe[src*='googlesyndication'], "
    "iframe[src*='popads'], iframe[src*='propeller'], iframe[src*='exoclick'], iframe[src*='adservice']";

// A rule per blocked domain in list order (entries trimmed; empty ones, and
// those with no ASCII form or with a character no address holds, left out),
// a rule per path piece, the media exceptions, then element hiding. Pretty
// printed.
std::string json(const std::vector<std::string>& domains);

}  // namespace AdBlockRuleList
