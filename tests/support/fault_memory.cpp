// Linked only into vask_faulty, beside fault_shim.cpp: with
//   VASK_FAULT_MEMORY=N   memory runs out at the Nth allocation (from 0) of
//                         operator new and stays out: it and every later one
//                         throw std::bad_alloc, as under a tight ulimit -v.
#include <cstdlib>
#include <new>

namespace {

// Parsed without allocating: it is asked from inside operator new.
bool memoryRunsOut() {
  static const long firstRefused = [] {
    const char* wanted = std::getenv("VASK_FAULT_MEMORY");
    return wanted == nullptr ? -1L : std::atol(wanted);
  }();
  static long allocations = 0;
  return firstRefused >= 0 && allocations++ >= firstRefused;
}

void* allocate(std::size_t size) {
  if (memoryRunsOut()) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
