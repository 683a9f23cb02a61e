#pragma once
// BSTR: UTF-16 text preceded by its byte length (a 32-bit count just before
// the first character) and followed by a zero character. Null is the empty text.

#include "platform/linux/WinTypes.h"

using BSTR = OLECHAR*;
using LPBSTR = BSTR*;

// A new BSTR holding text up to its terminator; null for null text.
BSTR SysAllocString(const OLECHAR* text);
// A new BSTR of length characters copied from text (zeros when text is null).
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// A new BSTR of length bytes copied from bytes (zeros when bytes is null).
BSTR SysAllocStringByteLen(const char* bytes, UINT length);
// Replaces *target with a new copy of text (which may point into *target);
// FALSE and *target unchanged when memory runs out.
INT SysReAllocString(BSTR* target, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
// Characters (bytes) of the text, 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
