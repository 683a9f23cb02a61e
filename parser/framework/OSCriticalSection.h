#pragma once
// The parser library's thin operating-system layer: the one primitive it
// uses, a critical section, over the standard mutex so that the same code
// serves every platform.

#include <mutex>

namespace SPL {

// Storage for one critical section; valid between OSInitCriticalSection and
// OSDeleteCriticalSection.
struct OSCriticalSectionHandle {
    alignas(std::mutex) unsigned char storage[sizeof(std::mutex)];
};

void OSInitCriticalSection(OSCriticalSectionHandle* section);
void OSDeleteCriticalSection(OSCriticalSectionHandle* section);
void OSEnterCriticalSection(OSCriticalSectionHandle* section);
void OSLeaveCriticalSection(OSCriticalSectionHandle* section);

}  // namespace SPL
