/*
 * Keeps a std::mutex in the handle's raw storage: initialise before any other call, delete only
 * while unlocked, and never enter twice on one thread, since the mutex is not recursive.
 */
#include "parser/framework/OSCriticalSection.h"

#include <new>

namespace SPL {

namespace {

std::mutex* MutexOf(OSCriticalSectionHandle* section) {
    return std::launder(reinterpret_cast<std::mutex*>(section->storage));
}

}  // namespace

void OSInitCriticalSection(OSCriticalSectionHandle* section) {
    new (section->storage) std::mutex();
}

void OSDeleteCriticalSection(OSCriticalSectionHandle* section) {
    MutexOf(section)->~mutex();
}

void OSEnterCriticalSection(OSCriticalSectionHandle* section) {
    MutexOf(section)->lock();
}

void OSLeaveCriticalSection(OSCriticalSectionHandle* section) {
    MutexOf(section)->unlock();
}

}  // namespace SPL
