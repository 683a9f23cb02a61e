#pragma once
// The parser library's lock: a critical section, its scoped form, and the one
// process-wide instance that guards the relation registry.

#include "parser/framework/OSCriticalSection.h"

namespace SPL {

class CriticalSection {
public:
    CriticalSection() { OSInitCriticalSection(&section_); }
    ~CriticalSection() { OSDeleteCriticalSection(&section_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { OSEnterCriticalSection(&section_); }
    void Leave() { OSLeaveCriticalSection(&section_); }

private:
    OSCriticalSectionHandle section_;
};

// Enters the critical section for its own lifetime.
class AutoLock {
public:
    explicit AutoLock(CriticalSection& section) : section_(section) { section_.Enter(); }
    ~AutoLock() { section_.Leave(); }
    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;

private:
    CriticalSection& section_;
};

// The library lock. It is built on first use and never destroyed, so objects
// built or freed during static initialisation or at exit can still take it.
CriticalSection& GetLibraryLock();

}  // namespace SPL
