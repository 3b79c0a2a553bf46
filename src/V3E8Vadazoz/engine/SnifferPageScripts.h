#pragma once

#include <string_view>

// Scripts a finder tab runs in its page's main frame.
namespace SnifferPageScripts {

// Pauses every video and audio element and takes its source away, so
// nothing keeps playing or loading once the page is left.
extern const std::string_view clearMedia;
// Pauses the page's video and audio elements, those in shadow trees
// included, and asks every frame's embedded player to pause in the two
// message forms such players listen for.
extern const std::string_view pauseMedia;

}  // namespace SnifferPageScripts
