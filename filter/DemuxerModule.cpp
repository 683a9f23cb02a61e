/*
 * Publishes the library's COM classes through the DirectShow base classes and keeps its registry
 * entries. The global template table ties each class ID to its creation function, and the two
 * filter entries also carry a setup record; both records share one pin list. Registering and
 * unregistering start by removing the user's settings tree, then let the base classes walk the
 * table, and finally create or delete one extra key, whose failure does not change the result.
 */
#include "filter/DemuxerModule.h"

#include <new>

#include "config/DemuxerSettingIds.h"
#include "config/FilterNames.h"
#include "config/SettingsKeyPath.h"
#include "config/pages/PageClassIds.h"
#include "config/pages/PropPageAbout.h"
#include "config/pages/PropPageMain.h"
#include "filter/DemuxerFilter.h"
#include "filter/DemuxerPinInput.h"

namespace DMX {

namespace {

// The filter graph manager tries filters of higher merit first, so the demultiplexer, just above
// MERIT_PREFERRED, is tried before the stream parser, which has the value of MERIT_UNLIKELY.
constexpr DWORD kDemuxerMerit = 0x00800100;
constexpr DWORD kStreamParserMerit = 0x00400000;
// Subkey names enumerated while deleting the settings tree.
constexpr DWORD kSubkeyNameChars = 260;

const AMOVIESETUP_MEDIATYPE kAudioTypes[] = {
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1AudioPayload},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1Audio},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG2_AUDIO},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_DOLBY_AC3},
};
const AMOVIESETUP_MEDIATYPE kVideoTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG1Video},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG2_VIDEO},
};

// The four flags mean rendered, output, may be absent, and may occur several times: one input, and
// any number of audio and video outputs. The input types come from the pin class itself, so the
// registration lists exactly what the pin accepts. The casts only satisfy the structure's
// non-const name field.
const AMOVIESETUP_PIN kPins[] = {
    {const_cast<LPWSTR>(WSTR("Input")), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr,
     static_cast<UINT>(DemuxerPinInput::kMediaTypeCount), DemuxerPinInput::MediaTypes()},
    {const_cast<LPWSTR>(WSTR("Audio Output")), FALSE, TRUE, TRUE, TRUE, &CLSID_NULL, nullptr,
     static_cast<UINT>(sizeof kAudioTypes / sizeof kAudioTypes[0]), kAudioTypes},
    {const_cast<LPWSTR>(WSTR("Video Output")), FALSE, TRUE, TRUE, TRUE, &CLSID_NULL, nullptr,
     static_cast<UINT>(sizeof kVideoTypes / sizeof kVideoTypes[0]), kVideoTypes},
};
constexpr UINT kPinCount = sizeof kPins / sizeof kPins[0];

const AMOVIESETUP_FILTER kDemuxerSetup = {&CLSID_MpegDemultiplexer, kDemuxerFriendlyName, kDemuxerMerit, kPinCount,
                                          kPins};
const AMOVIESETUP_FILTER kStreamParserSetup = {&CLSID_StreamParser, kStreamParserFriendlyName, kStreamParserMerit,
                                               kPinCount, kPins};

// Deletes path (below HKEY_CURRENT_USER) and its subkeys; stops at the
// first subkey that cannot be deleted.
void DeleteUserKeyTree(const Platform::WString& path) {
    // An empty path would open HKEY_CURRENT_USER itself, and the loop below would then delete the
    // user's whole registry tree.
    if (path.empty()) return;
    // RegDeleteKeyW removes only a key without subkeys, so a leaf is finished here and a key with
    // children goes on to the loop.
    if (RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str()) == ERROR_SUCCESS) return;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    Platform::WString prefix = path;
    if (prefix.back() != WSTR('\\')) prefix += WSTR('\\');
    for (;;) {
        WCHAR child[kSubkeyNameChars + 1] = {};
        // Goes in as the buffer size with the terminator and comes back as the name's length
        // without it, so it must be set again on each pass.
        DWORD chars = kSubkeyNameChars + 1;
        // The index stays 0 because each deletion moves the remaining subkeys down. With subkeys A
        // and B, the first pass deletes A, the second finds B at index 0, and the third finds
        // nothing and ends the loop.
        if (RegEnumKeyExW(key, 0, child, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        const Platform::WString childPath = prefix + Platform::WString(child, chars);
        DeleteUserKeyTree(childPath);
        HKEY still = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, childPath.c_str(), 0, KEY_READ, &still) == ERROR_SUCCESS) {
            RegCloseKey(still);
            break;  // it could not be deleted: enumerating index 0 again would find it again
        }
    }
    RegCloseKey(key);
    // After an early break a subkey remains, so this call fails and the key stays.
    RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
}

// HKEY_CLASSES_ROOT\Filter\{demultiplexer}; empty when the class ID cannot be formatted.
Platform::WString FilterKeyPath() {
    WCHAR text[CHARS_IN_GUID] = {};
    if (StringFromGUID2(CLSID_MpegDemultiplexer, text, CHARS_IN_GUID) == 0) return {};
    return Platform::WString(WSTR("Filter\\")) + text;
}

}  // namespace

const AMOVIESETUP_FILTER* DemuxerSetup() { return &kDemuxerSetup; }

const AMOVIESETUP_FILTER* StreamParserSetup() { return &kStreamParserSetup; }

void DeleteSettingsKey() {
    const BSTR path = GetSettingsKeyPath();
    if (path == nullptr) return;  // never a recursive delete at a shorter path
    // A path of backslashes alone trims to an empty string, since npos + 1 wraps to 0, and
    // DeleteUserKeyTree then returns at once.
    try {
        const Platform::WString text(path, SysStringLen(path));
        SysFreeString(path);
        // The path ends in a backslash; the key itself is named without it.
        DeleteUserKeyTree(text.substr(0, text.find_last_not_of(WSTR('\\')) + 1));
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace DMX

// The base classes look up this table and its count by these exact global names, so both stay
// outside the namespace. An entry with a null last field is registered as a COM class but not as a
// filter.
CFactoryTemplate g_Templates[] = {
    {DMX::kDemuxerFriendlyName, &DMX::CLSID_MpegDemultiplexer, &DMX::DemuxerFilter::CreateDemuxer, nullptr,
     DMX::DemuxerSetup()},
    {DMX::kStreamParserFriendlyName, &DMX::CLSID_StreamParser, &DMX::DemuxerFilter::CreateStreamParser, nullptr,
     DMX::StreamParserSetup()},
    {WSTR("Settings"), &CLSID_SettingsPage, &PropPageMain::CreateInstance, nullptr, nullptr},
    {WSTR("About"), &CLSID_AboutPageDemuxer, &PropPageAbout::CreateDemuxerInstance, nullptr, nullptr},
    {WSTR("About"), &CLSID_AboutPageParser, &PropPageAbout::CreateParserInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() {
    // Registering again therefore also returns the user to default settings, even if the
    // registration below fails.
    DMX::DeleteSettingsKey();
    const HRESULT registered = AMovieDllRegisterServer2(TRUE);
    if (FAILED(registered)) return E_FAIL;
    try {
        const Platform::WString path = DMX::FilterKeyPath();
        HKEY key = nullptr;
        if (!path.empty() && RegCreateKeyW(HKEY_CLASSES_ROOT, path.c_str(), &key) == ERROR_SUCCESS) RegCloseKey(key);
    } catch (const std::bad_alloc&) {
    }
    return registered;
}

STDAPI DllUnregisterServer() {
    DMX::DeleteSettingsKey();
    const HRESULT unregistered = AMovieDllRegisterServer2(FALSE);
    if (FAILED(unregistered)) return unregistered;
    try {
        const Platform::WString path = DMX::FilterKeyPath();
        // Removes the key only while it has no subkeys; unlike the settings, it is not deleted as
        // a tree.
        if (!path.empty()) RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str());
    } catch (const std::bad_alloc&) {
    }
    return unregistered;
}
