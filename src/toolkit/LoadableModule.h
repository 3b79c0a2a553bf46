#pragma once

// Velmora's parts that need a large library of their own (WebKit, OpenCV)
// live in modules loaded on first use, so a launch pays only for what it
// uses. Modules are looked for in the "lib/velmora" folder beside the
// program's own folder (where `cmake --install` puts them, and where the
// build puts them next to build/src), then, for a program that lies in the
// build tree (tests, benchmarks), in the build's own module folder.
namespace LoadableModule {

// The address of `symbolName` in the module file `fileName`, loaded and kept
// for the process's life; null, said once as a warning, when the module
// cannot be loaded or lacks the symbol. Safe on any thread.
void* symbol(const char* fileName, const char* symbolName);

}  // namespace LoadableModule
