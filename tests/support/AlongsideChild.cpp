/*
 * Forks a child and holds the parent back on a pipe until one byte says the child is ready, then
 * reaps the child and hands back its status.
 */
#include "support/AlongsideChild.h"

#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

int runAlongsideChild(const std::function<int(const std::function<void()>& opened)>& child,
                      const std::function<void()>& parent) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t process = ::fork();
  if (process < 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return -1;
  }
  if (process == 0) {
    ::close(ready[0]);
    const int status = child([&] {
      const char opened = 'o';
      if (::write(ready[1], &opened, 1) != 1) std::_Exit(2);
    });
    // Nothing of the parent's (its test runner, its atexit work) runs here.
    std::_Exit(status);
  }
  ::close(ready[1]);
  // This process's write end is already closed, so a child that exits without signalling ends the
  // read with end of file.
  char opened = 0;
  const bool childOpened = ::read(ready[0], &opened, 1) == 1;
  ::close(ready[0]);
  if (childOpened) parent();
  int status = 0;
  if (::waitpid(process, &status, 0) != process) return -1;
  return childOpened ? status : -1;
}
