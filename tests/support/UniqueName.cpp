#include "tests/support/UniqueName.h"

#include <atomic>
#include <random>

namespace TestSupport {

// The atomic serial keeps names within one process distinct, even if the random number repeats or
// threads call together.
std::string UniqueName(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    return prefix + "-" + std::to_string(device()) + "-" + std::to_string(counter++);
}

}  // namespace TestSupport
