#pragma once
// Reading what another process writes to a pipe or a terminal, as the tests
// wait (waiting.h): until what is looked for has come, the other end has
// closed, or the patience has run out.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/waiting.h"

namespace vask::testing {

// Appends what comes on fd to seen until arrived(seen) holds; whether it did,
// before fd ended or patience ran out.
template <class Arrived>
bool readUntilArrived(int fd, std::string& seen, Arrived arrived, std::chrono::milliseconds patience = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  char chunk[4096];
  for (;;) {
    if (arrived(seen)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollfd watched{fd, POLLIN, 0};
    if (poll(&watched, 1, 100) <= 0) continue;
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) return false;
    seen.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace vask::testing
