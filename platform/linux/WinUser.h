#pragma once
// Window-system types that interfaces name (property pages take a parent
// window, a rectangle and messages). Linux has no windows: these are only
// carried, never used.

#include "platform/linux/WinTypes.h"

struct HWND__;
using HWND = HWND__*;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

static_assert(sizeof(RECT) == 16 && sizeof(SIZE) == 8, "Windows geometry layouts");
