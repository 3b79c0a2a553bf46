#pragma once

#include <functional>

// Runs `child` in a forked process while `parent` runs here, for writers in
// two processes sharing one file. The child first opens what it works on,
// then calls the `opened` it is handed; `parent` starts only then, so both
// have read the file before either writes. The child's return value is its
// exit status. Returns the waitpid status, or -1 when the child never opened
// (then `parent` did not run).
int runAlongsideChild(const std::function<int(const std::function<void()>& opened)>& child,
                      const std::function<void()>& parent);
