#include "support/gtk/RealKeyboard.h"

#include "support/gtk/ChildProcess.h"

bool RealKeyboard::tap(const std::string& keysym) {
  // Modifiers held for some other reason would change the key's meaning.
  return ChildProcess({"xdotool", "key", "--clearmodifiers", keysym}).waitForSuccess();
}
