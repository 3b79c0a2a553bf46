/*
 * Runs one application object and returns its exit status as the process's.
 */
#include "app/VelmoraApp.h"

int main(int argc, char** argv) {
  VelmoraApp app;
  return app.run(argc, argv);
}
