// The finder's models under the loads a hostile page or a large web list
// brings.
//   finder-models [reports]
#include <cstdlib>

#include "FinderModelsBench.h"

int main(int argc, char** argv) {
  const int reports = argc > 1 ? std::atoi(argv[1]) : 100'000;
  const int monitor = runFinderMonitorBench(reports);
  const int store = runFinderStoreBench();
  return monitor != 0 ? monitor : store;
}
