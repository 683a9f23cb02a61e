#pragma once
// A new parser-library stream (their allocation throws std::bad_alloc), or
// null when it cannot be allocated.

#include <new>
#include <utility>

namespace DMX {

template <class T, class... Args>
T* NewStream(Args&&... args) {
    try {
        return new T(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace DMX
