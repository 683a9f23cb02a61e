#pragma once
// Names of temporary files and folders that no other test process on the
// machine takes at the same time (several build trees may run their tests
// at once).

#include <string>

namespace TestSupport {

// prefix + "-" + a random number drawn per call + "-" + a serial per process.
std::string UniqueName(const std::string& prefix);

}  // namespace TestSupport
