/*
 * Fills the configuration object with its parameter table while it is being constructed. An entry
 * ties an identifier to the address of a field in the settings record, with a default, a display
 * name and two flags, and it is added to the object before any list of valid values is attached to
 * it. The switches share one helper and the enumerations draw their choices from constant tables,
 * while numbers and texts get no list here.
 */
#include "config/ZMConfig.h"

#include <limits>

#include "config/CParamImpl.h"
#include "config/CParamStr.h"
#include "config/DemuxerSettingIds.h"

namespace {

using ModuleConfig::CBaseParam;
using ModuleConfig::CLimitImpl;
using ModuleConfig::CParamImpl;
using ModuleConfig::CParamStr;

// A number and its display text. The names point at string literals, which live as long as the
// module, so the pointers can be handed on without copying.
struct NamedValue {
    uint32_t value;
    const WCHAR* name;
};

// The numbers are written out, not taken from _tStreamType, so the two have to be changed
// together: 4 here is ST_MPEG2_VIDEO there.
constexpr NamedValue kStreamTypes[] = {
    {0, WSTR("UNKNOWN")},           {1, WSTR("SYSTEM")},          {2, WSTR("PROGRAM")},
    {3, WSTR("TRANSPORT")},         {4, WSTR("MPEG2 Video only")}, {5, WSTR("PVA")},
    {6, WSTR("MPEG2 Audio")},       {7, WSTR("AC3")},             {8, WSTR("H264 Video only")},
    {9, WSTR("MPEG4 Video only")},  {10, WSTR("VC1 Video only")}, {11, WSTR("H263 Video only")},
    {12, WSTR("MP4 stream")},       {13, WSTR("AAC")},            {14, WSTR("MPEG1 Video only")},
    {15, WSTR("MPEG1 Audio")},      {16, WSTR("DIV3 Video only")}, {17, WSTR("DIV4 Video only")},
    {18, WSTR("DIV5 Video only")},  {19, WSTR("VideoSoft H264")}, {20, WSTR("PCM audio")},
    {21, WSTR("DVD Subpictures")},
};

// These numbers likewise have to match EInitMode, and those of the next table EModeIndexing.
constexpr NamedValue kInitModes[] = {{0, WSTR("Normal")}, {1, WSTR("Simple")}, {2, WSTR("Simplest")}};

constexpr NamedValue kIndexingModes[] = {
    {0, WSTR("Disabled")},
    {1, WSTR("Auto load")},
    {2, WSTR("Auto load, create if need")},
    {3, WSTR("Auto load, create if need, store")},
};

// Enumerations list their valid values as unsigned 32-bit numbers.
template <size_t N>
void AddNamed(CBaseParam* param, const NamedValue (&values)[N]) {
    // The array's length is deduced, so a table can grow without a count to update. The new
    // objects are handed to the parameter, and nothing here deletes them.
    for (const NamedValue& entry : values) param->AddValidValue(new CLimitImpl<uint32_t>(entry.value, entry.name));
}

void AddOnOff(CBaseParam* param) {
    param->AddValidValue(new CLimitImpl<bool>(true, WSTR("On")));
    param->AddValidValue(new CLimitImpl<bool>(false, WSTR("Off")));
}

}  // namespace

ZMConfig::ZMConfig(const CLSID* clsid, DMX::EConfig* settings)
    : ModuleConfig::CModuleConfigImpl<DMX::EConfig>(clsid, kSettingsVersion, settings) {
    // Runs in the body, once the base is constructed, because it uses the base's AddParam and
    // settings_.
    CreateParams();
}

void ZMConfig::CreateParams() {
    namespace Id = DMX::ParamId;
    // The settings pointer must not be null: the lines below take the addresses of the record's
    // fields, so the parameters work on the caller's record itself.
    DMX::EConfig& s = *settings_;
    // Makes a switch, adds it and then gives it the On and Off choices. The third constructor
    // argument is fixed at false here, so a switch that needs true has to be built by hand.
    const auto onOff = [this](const GUID* id, bool* field, bool defaultValue, const WCHAR* name, bool visible) {
        auto* param = new CParamImpl<bool>(this, id, false, field, defaultValue, name, visible);
        AddParam(param);
        AddOnOff(param);
    };

    // This parameter and the base time are the two that pass true as the third argument.
    auto* streamType = new CParamImpl<ZM_COMMON::_tStreamType>(this, &Id::StreamType, true, &s.streamType,
                                                                ZM_COMMON::ST_UNKNOWN, WSTR("Stream type"), true);
    AddParam(streamType);
    AddNamed(streamType, kStreamTypes);

    onOff(&Id::SubpictureSupport, &s.subpictureSupport, false, WSTR("Subpicture support"), true);

    auto* initMode = new CParamImpl<EInitMode>(this, &Id::InitMode, false, &s.initMode, INIT_MODE_NORMAL,
                                               WSTR("Init mode"), true);
    AddParam(initMode);
    AddNamed(initMode, kInitModes);

    // The default is 4194304 in decimal.
    AddParam(new CParamImpl<uint32_t>(this, &Id::InitDataLength, false, &s.initDataLength, 0x400000,
                                      WSTR("Init data length"), true));

    onOff(&Id::DisableNavigationScan, &s.disableNavigationScan, false, WSTR("Disable navigation scan"), true);
    onOff(&Id::DisableNavigation, &s.disableNavigation, false, WSTR("Disable navigation"), true);
    onOff(&Id::AlwaysPTSNavigation, &s.alwaysPTSNavigation, false, WSTR("Always PTS navigation"), false);
    onOff(&Id::DisableNavigationInitScan, &s.disableNavigationInitScan, false, WSTR("Disable navigation init scan"),
          true);

    // The default is the largest signed 64-bit value, as it is for the base time below. Code that
    // does arithmetic on either field has to test for it first, since adding even 1 would
    // overflow.
    AddParam(new CParamImpl<int64_t>(this, &Id::ExternalDuration, false, &s.externalDuration,
                                     std::numeric_limits<int64_t>::max(), WSTR("External specified duration"), false));
    AddParam(new CParamImpl<int64_t>(this, &Id::PTSJumpThreshold, false, &s.ptsJumpThreshold, 15000000,
                                     WSTR("PTS jump threshold"), false));
    AddParam(new CParamImpl<int64_t>(this, &Id::BaseTime, true, &s.baseTime, std::numeric_limits<int64_t>::max(),
                                     WSTR("Base time"), false));

    auto* indexingMode = new CParamImpl<EModeIndexing>(this, &Id::IndexingMode, false, &s.indexingMode,
                                                       MODE_INDEXING_DISABLED, WSTR("Indexing mode"), false);
    AddParam(indexingMode);
    AddNamed(indexingMode, kIndexingModes);

    AddParam(new CParamStr(this, &Id::IndexToLoad, false, &s.indexToLoad, WSTR(""), WSTR("Index to load"), false));
    AddParam(new CParamStr(this, &Id::IndexToSave, false, &s.indexToSave, WSTR(""), WSTR("Index to save"), false));

    // This switch and the last one start as true; the other switches start as false.
    onOff(&Id::DisableIDRSearch, &s.disableIDRSearch, true, WSTR("Disable IDR search"), true);
    onOff(&Id::UsePTSAsMediaTime, &s.usePTSAsMediaTime, false, WSTR("Use PTS as MediaTime"), true);
    onOff(&Id::SupportTSWithoutPSI, &s.supportTSWithoutPSI, true, WSTR("Support TS without PSI /*limited*/"), true);
}
