// The filter's data road in Wine's real graph: Wine's File Source (Async)
// -> the demultiplexer of the test DLL (the filter with the scripted test
// adapter as its bare MPEG-2 video loop) -> our recording sink. The
// connection opens the source and makes three pins; each pin plays its
// records' bytes to EC_COMPLETE; a flush of the input pin reaches every
// pin; Stop and Run replay; disconnection leaves the input pin alone; the
// DLL can unload once everything is released.

#include <windows.h>

#include <dshow.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/DemuxerSettingIds.h"
#include "config/SettingEnums.h"
#include "filter/IDemuxStreamInfo.h"
#include "platform/host/RecordingSinkFilter.h"
#include "tests/filter/support/ScriptedAdapter.h"
#include "tests/platform/host/TempFile.h"
#include "tests/support/TestData.h"
#include "tests/wine/FilterModule.h"
#include "tests/wine/WineGraph.h"

namespace WineTest {
namespace {

constexpr DWORD kWait = 60000;
const wchar_t kSettingsKey[] = L"Software\\Zelmora\\Zelmora MPEG Demultiplexer";
constexpr int kPins = 3;

std::wstring TestDll() { return WindowsPath(DMX_TEST_DEMUXER_DLL); }

std::vector<ComPtr<IPin>> Pins(IBaseFilter* filter, PIN_DIRECTION direction) {
    std::vector<ComPtr<IPin>> found;
    ComPtr<IEnumPins> pins;
    if (filter->EnumPins(&pins) != S_OK) return found;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION d{};
        if (pin->QueryDirection(&d) == S_OK && d == direction) found.push_back(pin);
    }
    return found;
}

class AdapterGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(com_.Result()));
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
        module_ = std::make_unique<FilterModule>(TestDll());
        ASSERT_TRUE(module_->Loaded()) << "cannot load " << DMX_TEST_DEMUXER_DLL;
        // mpeg2.m2v repeated to 4 MiB: through 16 buffers of 64 KiB the block wraps four times.
        const std::vector<uint8_t> clip = TestData::ReadFile("mpeg2.m2v");
        ASSERT_FALSE(clip.empty());
        while (file_.size() < 4u << 20) file_.insert(file_.end(), clip.begin(), clip.end());
        file_.resize(4u << 20);
        temp_ = std::make_unique<TestFiles::TempFile>("wine-adapter.m2v", file_);
        path_ = temp_->WidePath();
    }
    void TearDown() override {
        if (graph_ && graph_->Control() != nullptr) graph_->Control()->Stop();
        config_.Reset();
        input_.Reset();
        demuxer_.Reset();
        source_.Reset();
        sink_.Reset();
        recorder_ = nullptr;
        graph_.reset();
        if (module_) {
            EXPECT_EQ(module_->CanUnloadNow(), S_OK) << "every object and lock the DLL served is gone";
        }
        module_.reset();
        temp_.reset();
        // The filters saved their settings under this program's name.
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    }
    void Build() {
        graph_ = std::make_unique<WineGraph>();
        ASSERT_EQ(graph_->Result(), S_OK);
        ASSERT_EQ(graph_->AddFileSource(path_, source_), S_OK);
        ASSERT_EQ(module_->Create(DMX::CLSID_MpegDemultiplexer, IID_IBaseFilter,
                                  reinterpret_cast<void**>(demuxer_.GetAddressOf())),
                  S_OK);
        ASSERT_EQ(demuxer_->QueryInterface(IID_IModuleConfig, reinterpret_cast<void**>(config_.GetAddressOf())),
                  S_OK);
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_UI4;
        value.ulVal = 0x100000;  // 16 input buffers
        ASSERT_EQ(config_->SetValue(&DMX::ParamId::InitDataLength, &value), S_OK);
        ASSERT_EQ(config_->CommitChanges(nullptr), S_OK);
        ASSERT_EQ(graph_->Add(demuxer_.Get(), L"Demultiplexer"), S_OK);
        HRESULT hr = S_OK;
        recorder_ = new Host::RecordingSinkFilter(kPins, nullptr, &hr);
        sink_ = static_cast<IBaseFilter*>(recorder_);
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(graph_->Add(sink_.Get(), L"Recording sink"), S_OK);
        input_ = FindPin(demuxer_.Get(), PINDIR_INPUT);
        ASSERT_TRUE(input_);
        ASSERT_EQ(graph_->ConnectDirect(source_.Get(), demuxer_.Get()), S_OK);
        const std::vector<ComPtr<IPin>> outputs = Pins(demuxer_.Get(), PINDIR_OUTPUT);
        ASSERT_EQ(outputs.size(), static_cast<size_t>(kPins));
        for (int i = 0; i < kPins; ++i) {
            ASSERT_EQ(graph_->Builder()->ConnectDirect(outputs[i].Get(), recorder_->GetPin(i), nullptr), S_OK) << i;
        }
        ASSERT_EQ(graph_->RemoveClock(), S_OK);
    }
    uint32_t DwordSetting(const GUID& id) {
        VARIANT value;
        VariantInit(&value);
        EXPECT_EQ(config_->GetValue(&id, &value), S_OK);
        return value.ulVal;
    }
    std::wstring StringSetting(const GUID& id) {
        VARIANT value;
        VariantInit(&value);
        std::wstring text = L"<none>";
        if (config_->GetValue(&id, &value) == S_OK && value.vt == VT_BSTR && value.bstrVal != nullptr) {
            text = value.bstrVal;
        }
        VariantClear(&value);
        return text;
    }
    // The next event but the pins' arrival (EC_GRAPH_CHANGED, at connection).
    long NextEvent() {
        long code = 0;
        do {
            code = graph_->WaitForEvent(kWait);
        } while (code == EC_GRAPH_CHANGED);
        return code;
    }
    // Runs to EC_COMPLETE; empty, else what came instead.
    std::string RunToCompletion() {
        const HRESULT hr = graph_->Control()->Run();
        if (FAILED(hr)) return "Run: " + HResultText(hr);
        const long code = NextEvent();
        return code == EC_COMPLETE ? std::string() : "event " + HResultText(code);
    }
    // Each pin has exactly its records' bytes of a pass from 0, in order,
    // the first a discontinuity, each at its record's byte position.
    void ExpectWholePass() {
        const std::vector<ScriptedAdapter::Expected> expected = ScriptedAdapter::ExpectedFrom(file_, 0, kPins);
        for (int i = 0; i < kPins; ++i) {
            SCOPED_TRACE(testing::Message() << "pin " << i);
            const Host::PinRecord record = recorder_->Record(i);
            ASSERT_EQ(record.data.size(), expected[i].bytes.size());
            EXPECT_EQ(TestData::Sha256Hex(record.data), TestData::Sha256Hex(expected[i].bytes));
            ASSERT_EQ(record.samples.size(), expected[i].positions.size());
            for (size_t s = 0; s < record.samples.size(); ++s) {
                ASSERT_EQ(record.samples[s].mediaStart, expected[i].positions[s]) << s;
                ASSERT_EQ(record.samples[s].timeValid, expected[i].starts[s] != ScriptedAdapter::kNone) << s;
            }
            EXPECT_TRUE(record.samples.front().discontinuity);
            EXPECT_EQ(record.endOfStreams, 1);
        }
    }

    ComApartment com_;
    std::unique_ptr<FilterModule> module_;
    std::vector<uint8_t> file_;
    std::unique_ptr<TestFiles::TempFile> temp_;
    std::wstring path_;
    std::unique_ptr<WineGraph> graph_;
    ComPtr<IBaseFilter> source_, demuxer_, sink_;
    ComPtr<IPin> input_;
    ComPtr<IModuleConfig> config_;
    Host::RecordingSinkFilter* recorder_ = nullptr;
};

TEST_F(AdapterGraphTest, ConnectionNamesTheSourceAndEveryPinItsStream) {
    Build();
    EXPECT_EQ(DwordSetting(DMX::ParamId::StreamType), static_cast<uint32_t>(ZM_COMMON::ST_MPEG2_VIDEO));
    // Wine's source names its file as it was loaded.
    EXPECT_EQ(StringSetting(DMX::ParamId::IndexToLoad), path_ + L".inx");
    EXPECT_EQ(StringSetting(DMX::ParamId::IndexToSave), path_ + L".inx");
    const std::vector<ComPtr<IPin>> outputs = Pins(demuxer_.Get(), PINDIR_OUTPUT);
    ASSERT_EQ(outputs.size(), static_cast<size_t>(kPins));
    for (int i = 0; i < kPins; ++i) {
        SCOPED_TRACE(testing::Message() << "pin " << i);
        ComPtr<IDemuxStreamInfo> info;
        ASSERT_EQ(outputs[i]->QueryInterface(IID_IDemuxStreamInfo, reinterpret_cast<void**>(info.GetAddressOf())),
                  S_OK);
        uint32_t program = 0, streamId = 0, substream = 9, pid = 9, skip = 9;
        EXPECT_EQ(info->GetProgram(&program), S_OK);
        EXPECT_EQ(info->GetStreamId(&streamId), S_OK);
        EXPECT_EQ(info->GetSubStreamId(&substream), S_OK);
        EXPECT_EQ(info->GetPID(&pid), S_OK);
        EXPECT_EQ(info->GetHeaderSkip(&skip), S_OK);
        EXPECT_EQ(info->GetProgram(nullptr), E_POINTER);
        EXPECT_EQ(program, 1u);
        EXPECT_EQ(streamId, ScriptedAdapter::kStreamIds[i]);
        EXPECT_EQ(substream, 0u);
        EXPECT_EQ(pid, 0u);
        EXPECT_EQ(skip, 0u);
    }
}

TEST_F(AdapterGraphTest, PlaysFlushesReplaysAndDisconnects) {
    Build();
    ASSERT_EQ(RunToCompletion(), "");
    ExpectWholePass();

    // A flush of the input pin while the pins are blocked downstream
    // reaches every pin; the pass then goes on to its end.
    ASSERT_EQ(graph_->Control()->Stop(), S_OK);
    recorder_->ClearRecords();
    recorder_->SetReceiveGate(false);
    ASSERT_TRUE(SUCCEEDED(graph_->Control()->Run()));
    Sleep(300);
    ASSERT_EQ(input_->BeginFlush(), S_OK);
    ASSERT_EQ(input_->EndFlush(), S_OK);
    EXPECT_EQ(NextEvent(), EC_COMPLETE);
    for (int i = 0; i < kPins; ++i) {
        const Host::PinRecord record = recorder_->Record(i);
        EXPECT_EQ(record.flushes, 1) << i;
        EXPECT_EQ(record.endOfStreams, 1) << i;
    }

    // Stop and Run replay the source from its start.
    ASSERT_EQ(graph_->Control()->Stop(), S_OK);
    recorder_->ClearRecords();
    ASSERT_EQ(RunToCompletion(), "");
    ExpectWholePass();

    // Disconnecting the input leaves only the input pin and no stream type.
    ASSERT_EQ(graph_->Control()->Stop(), S_OK);
    ComPtr<IPin> upstream;
    ASSERT_EQ(input_->ConnectedTo(&upstream), S_OK);
    EXPECT_EQ(graph_->Builder()->Disconnect(input_.Get()), S_OK);
    EXPECT_EQ(graph_->Builder()->Disconnect(upstream.Get()), S_OK);
    EXPECT_EQ(Pins(demuxer_.Get(), PINDIR_OUTPUT).size(), 0u);
    EXPECT_EQ(Pins(demuxer_.Get(), PINDIR_INPUT).size(), 1u);
    EXPECT_EQ(DwordSetting(DMX::ParamId::StreamType), 0u);
}

}  // namespace
}  // namespace WineTest
