/*
 * Constructs one lock in static storage on first call, then returns that same instance.
 */
#include "parser/framework/CriticalSection.h"

#include <new>

namespace SPL {

CriticalSection& GetLibraryLock() {
    alignas(CriticalSection) static unsigned char storage[sizeof(CriticalSection)];
    static CriticalSection* const lock = new (storage) CriticalSection();
    return *lock;
}

}  // namespace SPL
