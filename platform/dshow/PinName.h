#pragma once
// Copies of pin and filter names: owned heap copies, bounded copies into
// fixed-size arrays, task-memory copies handed across interfaces.

#include "platform/Platform.h"

namespace Platform {

// A new[] copy of text (null for null); release with delete[].
WCHAR* NewWideCopy(LPCWSTR text);
// A CoTaskMemAlloc copy, or E_OUTOFMEMORY; null text copies as empty.
HRESULT TaskMemWideCopy(LPCWSTR text, LPWSTR* copy);

}  // namespace Platform
