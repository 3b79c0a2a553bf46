#pragma once

#include <string>

// Host names of the video services that play in their own web players,
// matched in lower case.
namespace ServiceHosts {

inline constexpr const char* youTubeMainHost = "youtube.com";
inline constexpr const char* youTubeShortLinkHost = "youtu.be";
inline constexpr const char* youTubePrivacyHost = "youtube-nocookie.com";
inline constexpr const char* okVideoMainHost = "ok.ru";

}  // namespace ServiceHosts
