#pragma once

// Asks for the process heap in 2 MiB pages where the system offers transparent huge pages only on
// request ("madvise" mode, the default of most distributions).
//
// Start-up of a large ledger allocates tens of megabytes in many small pieces. Each first touch of
// a 4 KiB page is a page fault that the kernel fills with zeroes; on a virtual machine a fault
// costs several microseconds more than the work it serves, and the thousands of them were most of
// the wall time of reading a ledger. With huge pages one fault serves 2 MiB.
//
// Called first thing in main, before the heap holds much: the main heap is grown once by `kReserve`
// (address space only; pages are still made as they are touched) and that part is marked for huge
// pages. Large blocks come from that heap too instead of separate mappings of their own. A program
// that runs on once started calls `keepHeapTight` then, so that memory freed later at the top of the
// heap is given back as usual instead of being kept as the reserve.

#include <cstddef>
#include <cstdint>

#if defined(__linux__) && defined(__GLIBC__)  // known once <cstddef> has brought in the C library's headers
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vantory {

inline void preferLargeHeapPages() {
#if defined(__linux__) && defined(__GLIBC__)
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  constexpr std::size_t kReserve = std::size_t{96} << 20;
  // Kept at the top of the heap when memory is given back, so the marked part stays the heap's.
  mallopt(M_TOP_PAD, static_cast<int>(kReserve));
  // Blocks up to this size come from the heap, not from mappings of their own with small pages.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // One heap for every thread: the ledger is read on a thread of its own while the window is made,
  // and a second heap would be one of small pages. A desktop program has few threads that allocate
  // at the same time, and one heap also keeps less memory in reserve.
  mallopt(M_ARENA_MAX, 1);
  // A block larger than what is left on top grows the heap by it and the pad; given back, the pad
  // stays.
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // Through a volatile pointer: the compiler may otherwise drop a malloc whose block is only freed.
  void* volatile grow = malloc(kHugePage * 4);
  free(grow);
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t start = (before + kHugePage - 1) / kHugePage * kHugePage;
  if (after > start + kHugePage)
    (void)madvise(reinterpret_cast<void*>(start), (after - start) / kHugePage * kHugePage, MADV_HUGEPAGE);
#endif
}

// Makes the pages of a block of heap while `ready()` answers false, a 2 MiB step at a time, and
// gives the block back to the heap for the allocations that follow. For a thread that would
// otherwise only wait: once a large ledger is read, start-up makes some forty megabytes of new
// heap, and on a virtual machine the zeroes the kernel fills each new page with were a third of
// that time. The block stays below the size that would be a mapping of its own (see above), so its
// pages remain the heap's when it is freed.
template <class Ready>
void warmHeapWhile(Ready ready) {
#if defined(__linux__) && defined(__GLIBC__)
  constexpr std::size_t kBlock = std::size_t{30} << 20;
  constexpr std::size_t kStep = std::size_t{2} << 20;
  const long page = sysconf(_SC_PAGESIZE);
  const std::size_t pageSize = page > 0 ? static_cast<std::size_t>(page) : 4096;
  if (ready()) return;
  auto* block = static_cast<volatile char*>(malloc(kBlock));
  if (block == nullptr) return;
  for (std::size_t done = 0; done < kBlock && !ready(); done += kStep) {
    for (std::size_t at = done; at < done + kStep; at += pageSize) block[at] = 0;
  }
  free(const_cast<char*>(block));  // NOLINT(cppcoreguidelines-pro-type-const-cast): malloc'd above
#else
  (void)ready;
#endif
}

inline void keepHeapTight() {
#if defined(__linux__) && defined(__GLIBC__)
  mallopt(M_TOP_PAD, 128 * 1024);  // the C library's own default
#endif
}

}  // namespace vantory
