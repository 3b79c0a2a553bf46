#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// An invariant a fuzzer checks beyond what the sanitizers catch: a broken one
// aborts with the condition and the text it was checked on, so libFuzzer
// keeps the input.
[[noreturn]] inline void fuzzCheckFailed(const char* condition, std::string_view text) {
  std::fprintf(stderr, "fuzz check failed: %s: \"%.*s\"\n", condition, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

#define FUZZ_CHECK(condition, text)                         \
  do {                                                      \
    if (!(condition)) fuzzCheckFailed(#condition, (text));  \
  } while (false)
