#pragma once

#include <sys/resource.h>

// Caps this process's address space, so that memory runs out early. For
// death-test children only: the cap stays for the rest of the process, and
// AddressSanitizer needs far more address space than any cap leaves.
inline void limitAddressSpace(rlim_t bytes) {
  rlimit limit{};
  limit.rlim_cur = bytes;
  limit.rlim_max = bytes;
  ::setrlimit(RLIMIT_AS, &limit);
}
