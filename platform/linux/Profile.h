#pragma once
// Reading ".ini" files (private profiles): sections in brackets, "key=value"
// lines, names compared without case, blanks around names and values
// dropped, lines starting with ';' ignored. The file is UTF-16 when it
// starts with a UTF-16 byte-order mark, else UTF-8.

#include "platform/linux/WinTypes.h"

// The key's value as a number: optional blanks and sign, then decimal
// digits (0 when none, and for a negative number); def when the file,
// the section or the key is missing.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT def, LPCWSTR fileName);

// Copies the key's value (def, or empty for a null def, when missing) into
// buffer, cut to size - 1 characters and terminated; returns the
// characters copied. Null section or key (listing names) is not supported
// and copies nothing.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName);
