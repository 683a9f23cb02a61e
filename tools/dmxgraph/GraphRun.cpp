/*
 * Plays one file through the demultiplexer into a recording sink and gathers what came out. Run
 * first brings the host's settings key to the defaults, then lets a Run_ object build the graph,
 * connect it, seek, play and stop, and removes the key again if the run had settings of its own.
 * The order in Go matters: settings go in before the source is connected, the output pins are
 * listed after it, and the sink's records are copied once the graph has stopped. Step passes every
 * result on the way and keeps the first failure, which becomes the Result's code and step name.
 * Small owner types release interfaces, strings, variants and registry keys on each early return.
 */
#include "tools/dmxgraph/GraphRun.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "config/DemuxerSettingIds.h"
#include "config/IModuleConfig.h"
#include "config/SettingsKeyPath.h"
#include "filter/HostProgramName.h"
#include "filter/IDemuxStreamInfo.h"
#include "filter/MediaTypeGuids.h"
#include "platform/WideString.h"
#include "tools/dmxgraph/GraphBackend.h"

namespace DmxGraph {

namespace {

// Owns one reference, the one a call delivers through the address operator, and adds none itself.
// That operator hands out the bare slot without releasing what it holds, so use each Ref for one
// call only, and do not copy one, or the reference is released twice.
template <class T>
struct Ref {
    T* p = nullptr;
    ~Ref() {
        if (p != nullptr) p->Release();
    }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

struct Variant {
    VARIANT v;
    // The variant must be initialised before anything can fail, because the destructor's
    // VariantClear reads its type to decide what to free.
    Variant() { VariantInit(&v); }
    ~Variant() { VariantClear(&v); }
};

struct Bstr {
    BSTR b = nullptr;
    ~Bstr() { SysFreeString(b); }
};

Platform::WString Wide(const std::string& text) { return Platform::WideFromUtf8(text); }

// Software\Zelmora\<filter>\<name>: where the filter keeps the settings
// of the host program name (of every other host: "Default").
Platform::WString SettingsKey(const Platform::WString& name) {
    // The string belongs to this function, so both ways out free it; SysFreeString accepts null.
    // An empty result tells the callers that there is no key to work on.
    const BSTR path = DMX::GetSettingsKeyPath();
    if (path == nullptr || name.empty()) {
        SysFreeString(path);
        return {};
    }
    Platform::WString key(path, SysStringLen(path));
    SysFreeString(path);
    // Joined with nothing in between, so the separator has to come with the path.
    return key + name;
}

Platform::WString HostSettingsKey() { return SettingsKey(DMX::HostProgramName()); }

void RemoveHostSettings() {
    const Platform::WString key = HostSettingsKey();
    // The result is ignored: a key that does not exist is the normal case for a first run. An
    // empty path is skipped so that no call is made on the root key with an empty name.
    if (!key.empty()) RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
}

struct Key {
    HKEY h = nullptr;
    ~Key() {
        if (h != nullptr) RegCloseKey(h);
    }
};

// Every value of from is in to, with the same type and bytes. Names or data
// too long for the buffers count as different.
bool ValuesIn(HKEY from, HKEY to, DWORD* count) {
    *count = 0;
    // A value over 4096 bytes makes the calls below return an error other than the end of the
    // list, which counts as a difference.
    std::vector<BYTE> mine(4096), theirs(4096);
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        // Both sizes are in/out: each call replaces them with the actual lengths, so they are set
        // to the full capacity again for every value.
        DWORD nameChars = 256, type = 0, size = static_cast<DWORD>(mine.size());
        const LSTATUS found = RegEnumValueW(from, index, name, &nameChars, nullptr, &type, mine.data(), &size);
        if (found == ERROR_NO_MORE_ITEMS) return true;
        if (found != ERROR_SUCCESS) return false;
        DWORD otherType = 0, otherSize = static_cast<DWORD>(theirs.size());
        // Type and size are compared before the bytes, so equal only ever looks at data that both
        // calls filled in.
        if (RegQueryValueExW(to, name, nullptr, &otherType, theirs.data(), &otherSize) != ERROR_SUCCESS ||
            otherType != type || otherSize != size || !std::equal(mine.begin(), mine.begin() + size, theirs.begin())) {
            return false;
        }
        ++*count;
    }
}

bool HasSubkeys(HKEY key) {
    WCHAR name[256];
    DWORD nameChars = 256;
    return RegEnumKeyExW(key, 0, name, &nameChars, nullptr, nullptr, nullptr, nullptr) != ERROR_NO_MORE_ITEMS;
}

// Each run starts from the settings every other host gets ("Default"). A
// host key left by an earlier run that holds just those values is kept:
// the filter then loads the same values from it and saves them unchanged,
// where a removed key would have every value written anew (one rewrite of
// the settings store each). Any other host key is removed.
void StartFromDefaultSettings() {
    const Platform::WString host = HostSettingsKey();
    const Platform::WString standard = SettingsKey(WSTR("Default"));
    if (host.empty()) return;
    Key hostKey, standardKey;
    // Without a host key there is nothing to clear.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, host.c_str(), 0, KEY_READ, &hostKey.h) != ERROR_SUCCESS) return;
    DWORD hostValues = 0, standardValues = 0;
    // One pass only shows that the first key's values are in the second, so it is made both ways.
    // With A and B in the host key and A, B and C in the default one, the first pass succeeds and
    // the second fails at C. An empty host key would pass the first test, so at least one value is
    // required.
    const bool same =
        !standard.empty() &&
        RegOpenKeyExW(HKEY_CURRENT_USER, standard.c_str(), 0, KEY_READ, &standardKey.h) == ERROR_SUCCESS &&
        !HasSubkeys(hostKey.h) && ValuesIn(hostKey.h, standardKey.h, &hostValues) &&
        ValuesIn(standardKey.h, hostKey.h, &standardValues) && hostValues == standardValues && hostValues > 0;
    if (same) return;
    // Closed before the key is deleted, and set to null so that the destructor does not close the
    // same handle again.
    RegCloseKey(hostKey.h);
    hostKey.h = nullptr;
    RemoveHostSettings();
}

// The value text in the parameter's own type: a named value first, else a
// number or text converted to the type of its current value.
HRESULT ValueFor(IParamConfig* param, const std::string& text, VARIANT* value) {
    Bstr name;
    name.b = SysAllocString(Wide(text).c_str());
    if (name.b == nullptr) return E_OUTOFMEMORY;
    // Only S_OK counts as a match, so any other result, success codes included, goes on to the
    // conversion.
    if (param->FindValidValueByName(name.b, value) == S_OK) return S_OK;
    Variant current;
    HRESULT hr = param->GetValue(&current.v, FALSE);
    if (FAILED(hr)) return hr;
    Variant given;
    // The string changes owner: the variant frees it from here on, and name.b is nulled so that it
    // is not freed twice.
    given.v.vt = VT_BSTR;
    given.v.bstrVal = name.b;
    name.b = nullptr;
    // The current value only lends its type. The text "188" for a parameter that now holds a VT_I4
    // becomes the number 188, while text that does not convert returns the failure to
    // ApplySettings.
    return VariantChangeType(value, &given.v, 0, current.v.vt);
}

HRESULT ApplySettings(IBaseFilter* filter, const std::vector<std::pair<std::string, std::string>>& settings,
                      std::string* failed) {
    // With nothing to set, the filter is not even asked for the interface, so one without settings
    // can still run.
    if (settings.empty()) return S_OK;
    Ref<IModuleConfig> config;
    HRESULT hr = filter->QueryInterface(IID_IModuleConfig, reinterpret_cast<void**>(&config));
    if (FAILED(hr)) {
        *failed = "the filter has no settings";
        return hr;
    }
    LONG count = 0;
    // The first call gets the number of parameters, the second fills an array of that size. If the
    // first yields nothing, the list stays empty and any name given is reported as not found.
    config->EnumParams(&count, nullptr);
    std::vector<GUID> ids(static_cast<size_t>(count > 0 ? count : 0));
    if (!ids.empty()) config->EnumParams(&count, ids.data());
    for (const auto& [name, text] : settings) {
        bool found = false;
        for (const GUID& id : ids) {
            Ref<IParamConfig> param;
            Bstr paramName;
            // A parameter whose description or name cannot be had is passed over. The holders are
            // declared inside the loop so that each pass starts empty and releases its own.
            if (FAILED(config->GetParamConfig(&id, &param)) || FAILED(param->GetName(&paramName.b))) continue;
            // Names match without regard to case. The search goes on after a match, so parameters
            // that share a name are all set.
            if (Platform::WStrICmp(paramName.b, Wide(name).c_str()) != 0) continue;
            found = true;
            Variant value;
            hr = ValueFor(param.p, text, &value.v);
            if (SUCCEEDED(hr)) hr = config->SetValue(&id, &value.v);
            if (FAILED(hr)) {
                *failed = "setting \"" + name + "\" to \"" + text + "\"";
                return hr;
            }
        }
        if (!found) {
            *failed = "no setting named \"" + name + "\"";
            return E_INVALIDARG;
        }
    }
    // One commit for the whole list. When the second of two settings fails, the function has
    // already returned, with the first one set but not committed.
    hr = config->CommitChanges(nullptr);
    if (FAILED(hr)) *failed = "committing the settings";
    return hr;
}

// The "Stream type" parameter's value by its name, and the media-time mode.
void ReadFormat(IBaseFilter* filter, Result* result) {
    // The three values are read independently, and one that cannot be had leaves the default in
    // the Result: an empty format, false, or INT64_MAX for the base time.
    Ref<IModuleConfig> config;
    if (FAILED(filter->QueryInterface(IID_IModuleConfig, reinterpret_cast<void**>(&config)))) return;
    Ref<IParamConfig> param;
    Variant value;
    if (SUCCEEDED(config->GetParamConfig(&DMX::ParamId::StreamType, &param)) &&
        SUCCEEDED(param->GetValue(&value.v, TRUE))) {
        Bstr name;
        if (param->FindValidValue(&value.v, &name.b) == S_OK && name.b != nullptr) {
            result->format = Platform::Utf8FromWide(name.b);
        }
    }
    Variant pts;
    // The type is checked before the union is read, since boolVal means nothing in a variant of
    // another type.
    if (SUCCEEDED(config->GetValue(&DMX::ParamId::UsePTSAsMediaTime, &pts.v)) && pts.v.vt == VT_BOOL) {
        result->usePTSAsMediaTime = pts.v.boolVal != VARIANT_FALSE;
    }
    Variant base;
    if (SUCCEEDED(config->GetValue(&DMX::ParamId::BaseTime, &base.v)) && base.v.vt == VT_I8) {
        result->baseTime = base.v.llVal;
    }
}

std::vector<IPin*> OutputPins(IBaseFilter* filter) {
    std::vector<IPin*> pins;
    Ref<IEnumPins> list;
    if (FAILED(filter->EnumPins(&list))) return pins;
    IPin* pin = nullptr;
    // Next gives a reference with each pin. Those of output pins pass to the caller with the
    // vector, in the filter's order; the others are released here.
    while (list->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction = PINDIR_INPUT;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT) {
            pins.push_back(pin);
        } else {
            pin->Release();
        }
    }
    return pins;
}

IPin* InputPin(IBaseFilter* filter) {
    Ref<IEnumPins> list;
    if (FAILED(filter->EnumPins(&list))) return nullptr;
    IPin* pin = nullptr;
    while (list->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction = PINDIR_OUTPUT;
        // The first input pin is returned with the reference Next gave, which the caller must
        // release.
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_INPUT) return pin;
        pin->Release();
    }
    return nullptr;
}

PinResult Describe(IPin* pin) {
    PinResult out;
    PIN_INFO info{};
    if (SUCCEEDED(pin->QueryPinInfo(&info))) {
        out.name = Platform::Utf8FromWide(info.achName);
        // QueryPinInfo adds a reference to the owning filter; left unreleased, it would keep the
        // demultiplexer alive after the run.
        if (info.pFilter != nullptr) info.pFilter->Release();
    }
    Ref<IEnumMediaTypes> types;
    if (SUCCEEDED(pin->EnumMediaTypes(&types))) {
        AM_MEDIA_TYPE* type = nullptr;
        while (types->Next(1, &type, nullptr) == S_OK) {
            out.offered.emplace_back(*type);
            // The enumerator allocates each type, so it is freed once the vector has its own
            // entry.
            DeleteMediaType(type);
        }
    }
    Ref<IDemuxStreamInfo> stream;
    // A pin without this interface keeps the zeros of a fresh PinResult.
    if (SUCCEEDED(pin->QueryInterface(IID_IDemuxStreamInfo, reinterpret_cast<void**>(&stream)))) {
        stream->GetProgram(&out.program);
        stream->GetStreamId(&out.streamId);
        stream->GetSubStreamId(&out.substreamId);
        stream->GetPID(&out.pid);
        stream->GetHeaderSkip(&out.headerSkip);
    }
    return out;
}

// The type the pin connects with: its first, or with pes its first MPEG-2
// PES type when it offers one.
const CMediaType* ChosenType(const PinResult& pin, bool pes) {
    // Null leaves the choice of type to ConnectDirect. Otherwise the pointer leads into
    // pin.offered, so it holds only while that vector is unchanged.
    if (pin.offered.empty()) return nullptr;
    if (pes) {
        for (const CMediaType& type : pin.offered) {
            if (IsEqualGUID(*type.Type(), DMX::kMediaTypeMPEG2PES)) return &type;
        }
    }
    return &pin.offered.front();
}

class Run_ {
public:
    explicit Run_(const Options& options) : options_(options) {}
    // Usable from any stage of Go, since each pointer starts null and is set only when its object
    // exists. The graph is stopped first so that nothing streams while references go, pins are
    // released before the filters they belong to, and the backend goes last because the graph is
    // its own.
    ~Run_() {
        if (backend_) backend_->Stop();
        for (IPin* pin : outputs_) pin->Release();
        if (input_ != nullptr) input_->Release();
        if (sink_ != nullptr) sink_->Release();
        if (demuxer_ != nullptr) demuxer_->Release();
        if (source_ != nullptr) source_->Release();
        backend_.reset();
    }

    Result Go() {
        Result result;
        // A missing backend is turned into a result code, so it takes the same path as a failing
        // Init.
        if (!Step(result, "starting the graph", (backend_ = MakeBackend()) ? backend_->Init() : E_OUTOFMEMORY)) {
            return result;
        }
        if (!Step(result, "loading the file", backend_->CreateSource(Wide(options_.file), &source_))) return result;
        const GUID& clsid = options_.streamParser ? DMX::CLSID_StreamParser : DMX::CLSID_MpegDemultiplexer;
        if (!Step(result, "creating the demultiplexer", backend_->CreateDemuxer(clsid, &demuxer_))) return result;
        std::string failed;
        // The step name is left empty because ApplySettings knows better which setting failed; its
        // text is put in just below.
        if (!Step(result, "", ApplySettings(demuxer_, options_.settings, &failed))) {
            result.failed = failed;
            return result;
        }
        if (!Step(result, "adding the filters", backend_->Graph()->AddFilter(source_, WSTR("Source"))) ||
            !Step(result, "adding the filters", backend_->Graph()->AddFilter(demuxer_, WSTR("Demultiplexer")))) {
            return result;
        }
        input_ = InputPin(demuxer_);
        IPin* sourceOut = backend_->SourcePin(source_);
        // The source's pin is held in a local variable, so it is released by hand; the input pin
        // is a member and left to the destructor.
        if (input_ == nullptr || sourceOut == nullptr) {
            if (sourceOut != nullptr) sourceOut->Release();
            Step(result, "finding the pins", E_UNEXPECTED);
            return result;
        }
        const HRESULT connected = backend_->Graph()->ConnectDirect(sourceOut, input_, nullptr);
        sourceOut->Release();
        if (!Step(result, "connecting the source", connected)) return result;
        // Asked for only now, so that whatever the connection settles about the stream is
        // included, as with the output pins listed next.
        ReadFormat(demuxer_, &result);
        outputs_ = OutputPins(demuxer_);
        for (IPin* pin : outputs_) result.pins.push_back(Describe(pin));
        if (!result.pins.empty()) {
            // The sink gets one input per output pin, and index i means the same pin in outputs_,
            // in result.pins and in the sink. Later steps rely on this. With no output pins there
            // is no sink at all.
            sink_ = new Host::RecordingSinkFilter(static_cast<int>(result.pins.size()));
            // Takes the reference that the destructor gives back, apart from any the graph holds.
            sink_->AddRef();
            sink_->SetKeepSamples(options_.keepSamples);
            if (!Step(result, "adding the sink", backend_->Graph()->AddFilter(sink_, WSTR("Sink")))) return result;
            for (size_t i = 0; i < outputs_.size(); ++i) {
                const CMediaType* type = ChosenType(result.pins[i], options_.pes);
                if (!Step(result, "connecting pin " + std::to_string(i),
                          backend_->Graph()->ConnectDirect(outputs_[i], sink_->GetPin(static_cast<int>(i)), type))) {
                    return result;
                }
            }
        }
        // The index is built on connection; a loaded one replaces it before
        // the seek.
        if (!options_.saveIndex.empty() || !options_.loadIndex.empty()) {
            std::string failed;
            std::vector<std::pair<std::string, std::string>> index;
            // The order counts when both are given: the index to save is set before the one to
            // load.
            if (!options_.saveIndex.empty()) index.emplace_back("Index to save", options_.saveIndex);
            if (!options_.loadIndex.empty()) index.emplace_back("Index to load", options_.loadIndex);
            if (!Step(result, "", ApplySettings(demuxer_, index, &failed))) {
                result.failed = failed;
                return result;
            }
        }
        ReadDuration(&result);
        // Marked just before positioning, so that the difference taken after it holds the seek's
        // reads and not those made while connecting.
        backend_->MarkReads(source_);
        if (!Step(result, "seeking", Position())) return result;
        result.seekReads = backend_->ReadsSinceMark(source_);
        if (!Step(result, "running", backend_->Run())) return result;
        LONG code = 0;
        HRESULT waited = backend_->Wait(options_.timeoutMs, &code);
        // Failures from here on do not return: the graph still has to be stopped, and a run that
        // timed out keeps the samples and counters it reached.
        if (waited == E_ABORT) {
            Step(result, "waiting for the end (timed out)", waited);
        } else if (SUCCEEDED(waited) && code != EC_COMPLETE) {
            // The wait itself succeeded but playback ended with another event than completion, so
            // there is no failing code to pass on and E_FAIL stands in.
            Step(result, "playing (the graph aborted)", E_FAIL);
        } else {
            Step(result, "waiting for the end", waited);
        }
        Step(result, "stopping", backend_->Stop());
        // Copied after the stop. A run that returned earlier keeps empty records and invalid
        // counters.
        for (size_t i = 0; sink_ != nullptr && i < result.pins.size(); ++i) {
            result.pins[i].record = sink_->Record(static_cast<int>(i));
        }
        result.counters = backend_->Counters(source_);
        return result;
    }

private:
    void ReadDuration(Result* result) {
        if (outputs_.empty()) return;
        IMediaSeeking* seeking = nullptr;
        if (FAILED(outputs_[0]->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking))) ||
            seeking == nullptr) {
            return;
        }
        LONGLONG duration = 0;
        if (seeking->GetDuration(&duration) == S_OK) result->duration = duration;
        LONGLONG bytes = 0;
        // Ten million units of 100 ns are one second, so the converted value is bytes per second:
        // 1250000 bytes give a bit rate of 10000000. Anything but S_OK leaves the -1 that means
        // unknown.
        if (seeking->ConvertTimeFormat(&bytes, &TIME_FORMAT_BYTE, 10000000, &TIME_FORMAT_MEDIA_TIME) == S_OK) {
            result->bitRate = bytes * 8;
        }
        seeking->Release();
    }

    // --seek, --stop and --rate through the first output pin.
    HRESULT Position() {
        if (!options_.seek && !options_.stop && !options_.rate) return S_OK;
        // A seek, stop or rate that was asked for is an error without an output pin, where
        // ReadDuration just leaves its values unknown.
        if (outputs_.empty()) return E_NOINTERFACE;
        IMediaSeeking* seeking = nullptr;
        HRESULT hr = outputs_[0]->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
        if (FAILED(hr) || seeking == nullptr) return FAILED(hr) ? hr : E_NOINTERFACE;
        // The rate goes first, and if it is refused the positions are not touched.
        if (options_.rate) hr = seeking->SetRate(options_.rateValue);
        if (SUCCEEDED(hr) && (options_.seek || options_.stop)) {
            LONGLONG start = options_.seekTime;
            LONGLONG stop = options_.stopTime;
            // An end that was not asked for is passed with NoPositioning, so its value is ignored:
            // with only a stop time given, the start of 0 does not cause a seek.
            hr = seeking->SetPositions(&start, options_.seek ? AM_SEEKING_AbsolutePositioning : AM_SEEKING_NoPositioning,
                                       &stop, options_.stop ? AM_SEEKING_AbsolutePositioning : AM_SEEKING_NoPositioning);
        }
        seeking->Release();
        return hr;
    }

    // Keeps the first failure; true while all went well.
    static bool Step(Result& result, const std::string& what, HRESULT hr) {
        if (FAILED(hr) && SUCCEEDED(result.hr)) {
            result.hr = hr;
            result.failed = what;
        }
        // Tells how the whole run stands, not this step: after a time-out, a successful stop still
        // returns false and leaves the time-out as the reported failure.
        return SUCCEEDED(result.hr);
    }

    // Held by reference, so the caller's options must outlive this object.
    const Options& options_;
    std::unique_ptr<GraphBackend> backend_;
    IBaseFilter* source_ = nullptr;
    IBaseFilter* demuxer_ = nullptr;
    Host::RecordingSinkFilter* sink_ = nullptr;
    IPin* input_ = nullptr;
    std::vector<IPin*> outputs_;
};

}  // namespace

Result Run(const Options& options) {
    StartFromDefaultSettings();
    Result result;
    {
        // The inner scope destroys the graph and filter before the key is removed below, so that
        // nothing written while they go away can bring the key back.
        Run_ run(options);
        result = run.Go();
    }
    // What this run set holds for it only; a run without settings leaves
    // the defaults it saved for the next one.
    const bool setAny = !options.settings.empty() || !options.saveIndex.empty() || !options.loadIndex.empty();
    // Only settings and index paths count here. Choices such as PES output, seeking or the
    // time-out are not put into the filter's settings by this code, so they need no removal.
    if (setAny) RemoveHostSettings();
    return result;
}

}  // namespace DmxGraph

namespace DmxGraph {

std::string Meaning(HRESULT hr) {
    struct Known {
        HRESULT hr;
        const char* text;
    };
    static const Known kKnown[] = {
        {S_OK, "success"},
        {E_FAIL, "unspecified failure"},
        {E_OUTOFMEMORY, "out of memory"},
        {E_POINTER, "null pointer"},
        {E_INVALIDARG, "invalid argument"},
        {E_UNEXPECTED, "unexpected failure"},
        {E_NOTIMPL, "not implemented"},
        {E_NOINTERFACE, "no such interface"},
        {E_ABORT, "aborted (timed out)"},
        {VFW_E_UNSUPPORTED_STREAM, "the source format is not supported"},
        {VFW_E_INVALID_FILE_FORMAT, "the file format is invalid"},
        {VFW_E_TYPE_NOT_ACCEPTED, "the media type was not accepted"},
        {VFW_E_NO_ACCEPTABLE_TYPES, "no acceptable media types"},
        {VFW_E_CANNOT_CONNECT, "no combination of filters could connect"},
        {VFW_E_NOT_CONNECTED, "the pin is not connected"},
        {VFW_E_ALREADY_CONNECTED, "the pin is already connected"},
        {VFW_E_WRONG_STATE, "the operation is not allowed in this state"},
        {VFW_E_NOT_FOUND, "not found"},
        {REGDB_E_CLASSNOTREG, "the class is not registered"},
        {CLASS_E_CLASSNOTAVAILABLE, "the module does not offer the class"},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "the file was not found"},
        {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "the path was not found"},
    };
    // Compared as whole codes, so a success code other than S_OK is also an "unknown result". The
    // Win32 entries are in their HRESULT form: error 2, file not found, is matched as 0x80070002.
    for (const Known& k : kKnown) {
        if (k.hr == hr) return k.text;
    }
    return "unknown result";
}

}  // namespace DmxGraph
