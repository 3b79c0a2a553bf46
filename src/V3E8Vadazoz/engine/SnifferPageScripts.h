#pragma once

#include <string>

// Scripts a finder tab runs in its page's main frame, kept as data in the
// engine's resource bundle. Main thread only.
namespace SnifferPageScripts {

// Pauses every video and audio element and takes its source away, so
// nothing keeps playing or loading once the page is left.
const std::string& clearMedia();
// Pauses the page's video and audio elements, those in shadow trees
// included, and asks every frame's embedded player to pause in the two
// message forms such players listen for.
const std::string& pauseMedia();

}  // namespace SnifferPageScripts
