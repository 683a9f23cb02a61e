#pragma once
// A property frame for the page tests under Wine: a top-level window on the
// virtual display that hosts one page at a time, its page site, a message
// loop that runs the dialog manager as a frame does, real input messages
// (clicks, keys) for the page's controls, and screenshots of the frame.
//
// Pages are made through the class factory over the library's table of
// page classes; this program stands in for the library and carries the
// page resources.

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "platform/DShow.h"

namespace PageHost {

// The library's page classes, as its class-factory table lists them.
IPropertyPage* CreatePage(REFCLSID clsid);

class Frame : public IPropertyPageSite {
public:
    Frame();
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    HWND Window() const { return window_; }
    // The page's area inside the frame.
    RECT PageRect() const;

    // IPropertyPageSite (the frame lives on the stack: no counting)
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* locale) override;
    HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** container) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message) override;

    // Runs the frame's message loop (with the dialog manager) for a while.
    void Pump(DWORD milliseconds);
    // Pumps until done() holds or the time is up; whether it held.
    template <typename Done>
    bool PumpUntil(Done done, DWORD milliseconds = 3000) {
        const DWORD start = GetTickCount();
        while (!done()) {
            if (GetTickCount() - start > milliseconds) return false;
            Pump(20);
        }
        return true;
    }

    // Input as a user makes it: messages posted to the window under the
    // point or with the focus, and the loop run.
    void Click(HWND window, POINT client);
    void DoubleClick(HWND window, POINT client);
    void Key(HWND window, UINT virtualKey);
    // A key to whatever has the focus.
    void KeyToFocus(UINT virtualKey);

    // Saves the frame as DMX_SCREENSHOT_DIR/<name>.png (the X display's
    // own pixels, taken with ImageMagick's import); false when it could not.
    bool Screenshot(const std::string& name);

    int statusChanges = 0;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
};

// The window's text.
std::wstring Text(HWND window);
// The text of a list-view item's column.
std::wstring ItemText(HWND list, int item, int column);
// The list-view header's column texts.
std::vector<std::wstring> ColumnTexts(HWND list);
// The centre of a list-view item's cell (subitem 0 or 1).
POINT CellCentre(HWND list, int item, int subitem);
// The first child of parent with that class name, or null.
HWND FindChild(HWND parent, const wchar_t* className);

}  // namespace PageHost
