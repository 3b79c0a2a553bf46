#pragma once

// The two halves of finder-models: a tab's stream list taking in many
// reports, and the saved-website store's imports and visits. Each prints its
// figures and returns the process status it would end with.
int runFinderMonitorBench(int reports);
int runFinderStoreBench();
