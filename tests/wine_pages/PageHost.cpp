/*
 * Gives page tests a window to live in, creates the pages and feeds them input. CreatePage goes
 * through the class factory over a local table, and Frame serves as both parent window and page
 * site. Clicks and keys are posted to the queue and then handled by Pump, which lets the dialog
 * manager see each message first. The free functions at the end read texts and positions back from
 * the controls by window messages. Everything runs on the thread that created the frame, since its
 * queue is the one being pumped.
 */
#include "tests/wine_pages/PageHost.h"

#include <cstdlib>
#include <cwchar>
#include <filesystem>

#include "config/pages/PageClassIds.h"
#include "config/pages/PropPageAbout.h"
#include "config/pages/PropPageMain.h"
#include "platform/dshow/DllEntry.h"

namespace PageHost {

namespace {

// CreatePage passes the number of rows as a literal 3, so a new row needs that count raised too.
const CFactoryTemplate kPageTemplates[] = {
    {L"Settings", &CLSID_SettingsPage, &PropPageMain::CreateInstance, nullptr, nullptr},
    {L"About", &CLSID_AboutPageDemuxer, &PropPageAbout::CreateDemuxerInstance, nullptr, nullptr},
    {L"About", &CLSID_AboutPageParser, &PropPageAbout::CreateParserInstance, nullptr, nullptr},
};

constexpr wchar_t kFrameClass[] = L"DmxPageTestFrame";
constexpr int kFrameWidth = 520;
constexpr int kFrameHeight = 400;
constexpr int kMargin = 8;

// Mouse messages carry x in the low word and y in the high word, in client coordinates.
LPARAM PointParam(POINT point) { return MAKELPARAM(point.x, point.y); }

}  // namespace

// Returns null when the class is not in the table or creation fails; otherwise the caller owns one
// reference and must release it.
IPropertyPage* CreatePage(REFCLSID clsid) {
    // The resources are this program's.
    g_hInst = GetModuleHandleW(nullptr);
    IClassFactory* factory = nullptr;
    if (FAILED(GetClassObjectFromTemplates(kPageTemplates, 3, clsid, IID_IClassFactory,
                                           reinterpret_cast<void**>(&factory)))) {
        return nullptr;
    }
    IPropertyPage* page = nullptr;
    factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page));
    factory->Release();
    return page;
}

Frame::Frame() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Frame::WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    // Windows takes a system colour as a class brush only in the form of its index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kFrameClass;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // Every frame registers the class again. After the first one the call fails and the existing
    // registration is used, so the result is not looked at.
    RegisterClassExW(&windowClass);
    // WS_EX_CONTROLPARENT lets the dialog manager step into the page's child dialog when it moves
    // the focus with Tab.
    window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kFrameClass, L"Property page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                              0, kFrameWidth, kFrameHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(window_);
    Pump(100);
}

Frame::~Frame() {
    if (window_ != nullptr) DestroyWindow(window_);
    // Handles what the destruction left in the queue, so that it does not reach the next frame.
    Pump(20);
}

// Leaves the margin free on all four sides: a client area of 500 by 360 gives (8, 8, 492, 352).
RECT Frame::PageRect() const {
    RECT client{};
    GetClientRect(window_, &client);
    return RECT{kMargin, kMargin, client.right - kMargin, client.bottom - kMargin};
}

// Hands out the pointer without counting, because AddRef and Release return constants here. The
// frame must therefore outlive every page that holds it as its site.
HRESULT STDMETHODCALLTYPE Frame::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IPropertyPageSite)) {
        *object = static_cast<IPropertyPageSite*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE Frame::OnStatusChange(DWORD) {
    ++statusChanges;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Frame::GetLocaleID(LCID* locale) {
    if (locale == nullptr) return E_POINTER;
    *locale = 0x409;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Frame::GetPageContainer(IUnknown** container) {
    // The out pointer is cleared although the call fails, so a caller never reads an unset value.
    if (container != nullptr) *container = nullptr;
    return E_NOTIMPL;
}

// S_FALSE tells the page that its site did not use the key.
HRESULT STDMETHODCALLTYPE Frame::TranslateAccelerator(MSG*) { return S_FALSE; }

LRESULT CALLBACK Frame::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) return 0;  // IDOK and IDCANCEL from the dialog manager
    return DefWindowProcW(window, message, wParam, lParam);
}

// The loop body runs at least once, so even Pump(0) empties the queue. The unsigned subtraction
// stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives 32.
void Frame::Pump(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // A message the dialog manager has used must not be dispatched again, or the control
            // would receive it twice.
            if (!IsDialogMessageW(window_, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        Sleep(5);
    } while (GetTickCount() - start < milliseconds);
}

void Frame::Click(HWND window, POINT client) {
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(client));
    PostMessageW(window, WM_LBUTTONUP, 0, PointParam(client));
    Pump(60);
}

// Follows the order Windows uses for a double click: down, up, double click, up. The first pair is
// pumped by Click, so the row is already focused when the double click arrives.
void Frame::DoubleClick(HWND window, POINT client) {
    Click(window, client);
    PostMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, PointParam(client));
    PostMessageW(window, WM_LBUTTONUP, 0, PointParam(client));
    Pump(60);
}

void Frame::Key(HWND window, UINT virtualKey) {
    // The key data holds a repeat count of 1 in bit 0 and the scan code from bit 16. F2 has scan
    // code 0x3C, which gives 0x003C0001 for the press; the release also sets bits 30 and 31,
    // giving 0xC03C0001.
    const UINT scan = MapVirtualKeyW(virtualKey, 0);
    PostMessageW(window, WM_KEYDOWN, virtualKey, static_cast<LPARAM>(1 | (scan << 16)));
    PostMessageW(window, WM_KEYUP, virtualKey, static_cast<LPARAM>(1 | (scan << 16) | (3u << 30)));
    Pump(60);
}

void Frame::KeyToFocus(UINT virtualKey) {
    HWND focus = GetFocus();
    // GetFocus sees only windows of the calling thread; when none has the focus, the key goes to
    // the frame.
    Key(focus != nullptr ? focus : window_, virtualKey);
}

bool Frame::Screenshot(const std::string& name) {
    const char* directory = std::getenv("DMX_SCREENSHOT_DIR");
    if (directory == nullptr || *directory == 0) return false;
    UpdateWindow(window_);
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(300);
    RECT frame{};
    GetWindowRect(window_, &frame);
    // The shell gets the plain Unix path, while file calls in this program reach the same file
    // through Wine's drive Z:. The directory must therefore be an absolute Unix path.
    const std::string target = std::string(directory) + "/" + name + ".png";
    const std::string partial = std::string(directory) + "/." + name + ".partial";
    std::error_code ignored;
    // An older picture of that name has to go first, because the wait at the end takes the file's
    // existence as the sign of success.
    std::filesystem::remove("Z:" + target, ignored);
    std::filesystem::create_directories("Z:" + std::string(directory), ignored);
    // A Unix program, started through Wine; it cannot be waited for, so the
    // picture is written under another name and renamed when complete.
    const std::string command = "/bin/sh -c \"import -window root -crop " + std::to_string(frame.right - frame.left) +
                                "x" + std::to_string(frame.bottom - frame.top) + "+" + std::to_string(frame.left) +
                                "+" + std::to_string(frame.top) + " png:" + partial + " && mv " + partial + " " +
                                target + "\"";
    // CreateProcessW may write into its command line, so it gets a modifiable buffer. Each byte
    // becomes one wide character, which fits ASCII paths.
    std::wstring wide(command.begin(), command.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    if (process.hThread != nullptr) CloseHandle(process.hThread);
    // Keep the windows painted while the picture is taken.
    return PumpUntil([&] { return std::filesystem::exists("Z:" + target); }, 20000);
}

// Gives at most 511 characters, and an empty string for a null window.
std::wstring Text(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

std::wstring ItemText(HWND list, int item, int column) {
    wchar_t text[256] = {};
    LVITEMW request{};
    request.iSubItem = column;
    request.pszText = text;
    request.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&request));
    return text;
}

std::vector<std::wstring> ColumnTexts(HWND list) {
    std::vector<std::wstring> texts;
    for (int i = 0;; ++i) {
        wchar_t text[128] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = 128;
        // The message fails for the first index without a column, and that ends the loop.
        if (!SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column))) break;
        texts.push_back(text);
    }
    return texts;
}

POINT CellCentre(HWND list, int item, int subitem) {
    RECT rect{};
    // The rectangle is input as well as output: top carries the column and left the wanted part,
    // and the reply overwrites both. A cell from (100, 20) to (180, 36) gives (140, 28).
    rect.top = subitem;
    rect.left = LVIR_LABEL;
    SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&rect));
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The enumeration also visits children of children, so controls inside a nested dialog are found.
// Names are compared without regard to case, and returning FALSE stops at the first match.
HWND FindChild(HWND parent, const wchar_t* className) {
    struct Search {
        const wchar_t* name;
        HWND found;
    } search{className, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            if (_wcsicmp(name, s->name) == 0) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace PageHost
