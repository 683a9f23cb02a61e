// The filter's DLL for playback tests: the library's own class-factory
// table, whose demultiplexer entry installs the scripted test adapter as
// the bare MPEG-2 video loop of each filter it creates.

#include "config/DemuxerSettingIds.h"
#include "config/SettingEnums.h"
#include "filter/DemuxerFilter.h"
#include "filter/DemuxerModule.h"
#include "platform/DShow.h"
#include "platform/dshow/DllEntry.h"
#include "tests/filter/PinTestFilter.h"
#include "tests/filter/support/ScriptedAdapter.h"

namespace {

// Three pins of video type; shared by every filter of the process (it
// keeps no per-filter state the tests read).
ScriptedAdapter::Factory& Adapter() {
    static ScriptedAdapter::Factory factory(3, DMX::test::VideoType());
    return factory;
}

CUnknown* WINAPI CreateWithAdapter(LPUNKNOWN outer, HRESULT* result) {
    CUnknown* made = DMX::DemuxerFilter::CreateDemuxer(outer, result);
    if (made != nullptr) {
        static_cast<DMX::DemuxerFilter*>(made)->Dispatcher()->GetDataParser()->SetLoopFactory(
            ZM_COMMON::ST_MPEG2_VIDEO, &Adapter());
    }
    return made;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        for (int i = 0; i < g_cTemplates; ++i) {
            if (g_Templates[i].IsClassID(DMX::CLSID_MpegDemultiplexer)) g_Templates[i].m_lpfnNew = &CreateWithAdapter;
        }
    }
    if (reason == DLL_PROCESS_ATTACH || reason == DLL_PROCESS_DETACH) {
        return DllEntryPoint(instance, reason, reserved);
    }
    return TRUE;
}
