#pragma once
// How the tests wait: for the event they look for (output, a file, a state),
// never for a fixed time, with a deadline generous enough that a busy machine
// is never taken for a fault. A passing test never waits that long.
#include <chrono>
#include <thread>

namespace vask::testing {

inline constexpr std::chrono::seconds kPatience{120};
// How long a check that something does not happen looks; a busy machine can
// only make such a check pass more easily, never fail.
inline constexpr std::chrono::milliseconds kMoment{500};

// Looks at ready() until it holds, or until patience has run out; whether it holds.
template <class Ready>
bool waitUntil(Ready ready, std::chrono::milliseconds patience = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace vask::testing
