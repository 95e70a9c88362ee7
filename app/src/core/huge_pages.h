// Asking the kernel for 2 MiB pages under a large text buffer. The catalog snapshot of a big
// library is tens of megabytes written once from start to end; with ordinary 4 KiB pages every
// page is a fault on first write, and those faults cost more than writing the text.
// Thread-safety: works on the caller's buffer only; safe from any thread.
#pragma once

#include <string>

namespace phorvex {

// Advises huge pages for the whole 2 MiB-aligned interior of `buffer`'s reserved capacity.
// Only a hint: a kernel without transparent huge pages, or a buffer below 4 MiB, is left as is.
void prefer_huge_pages(std::string& buffer);

}  // namespace phorvex
