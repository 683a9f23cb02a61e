/*
 * Runs Logging::DumpGraphClocks against hand-made COM fakes: a graph hands out an enumerator, the
 * enumerator hands out filters, and a filter reports its name and sync source. The fixture sends
 * the log to a file in a temporary folder, and the tests compare the returned HRESULT and the
 * TRACE level 1 messages read back from that file. The fakes live on the stack and their Release
 * does not delete, so a count that is back at 1 after a dump shows that the references taken were
 * returned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/logging/Logging.h"
#include "tests/config/logging/LogTestSupport.h"
#include "tests/support/ScopedRegistry.h"

namespace {

// A filter for the enumeration: only its name, its sync source and
// whether it is a clock matter.
class FakeFilter : public IBaseFilter, public IReferenceClock {
public:
    // The name is kept as a bare pointer, so the text must outlive the filter; the tests pass
    // literals.
    FakeFilter(const WCHAR* name, bool isClock) : name_(name), isClock_(isClock) {}
    // Gives back the clock that is still set, so a clock has to outlive the filters that use it.
    ~FakeFilter() {
        if (syncSource_ != nullptr) syncSource_->Release();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        // Both bases derive from IUnknown, so IUnknown is answered through the IBaseFilter side:
        // COM identifies an object by that one pointer, which must not vary.
        if (riid == IID_IUnknown || riid == IID_IBaseFilter) {
            *object = static_cast<IBaseFilter*>(this);
        } else if (riid == IID_IReferenceClock && isClock_) {
            *object = static_cast<IReferenceClock*>(this);
        } else {
            // A filter made with isClock false ends here for IReferenceClock, although the class
            // implements the interface; this is how a test presents a filter that is no clock.
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Pause() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override {
        // The new clock is referenced before the old one is released, so setting the same clock
        // twice does not let its count dip in between.
        if (clock != nullptr) clock->AddRef();
        if (syncSource_ != nullptr) syncSource_->Release();
        syncSource_ = clock;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override {
        *clock = syncSource_;
        // The caller receives a reference of its own and must release it. With no clock set the
        // result is null together with S_OK.
        if (syncSource_ != nullptr) syncSource_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR, IPin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override {
        if (failInfo) return E_UNEXPECTED;
        // 128 is the length of achName in FILTER_INFO, terminator included.
        Platform::WStrCopy(info->achName, 128, name_);
        // A real filter would return a referenced graph here; null leaves the caller nothing to
        // release.
        info->pGraph = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR) override { return E_NOTIMPL; }

    // Gives the clock side whatever isClock_ says, because that flag affects QueryInterface alone.
    IReferenceClock* AsClock() { return static_cast<IReferenceClock*>(this); }

    LONG refs = 1;
    bool failInfo = false;

private:
    const WCHAR* name_;
    bool isClock_;
    IReferenceClock* syncSource_ = nullptr;
};

class FakeEnum : public IEnumFilters {
public:
    explicit FakeEnum(std::vector<IBaseFilter*> filters) : filters_(std::move(filters)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    // Hands out at most one filter per call, whatever number is asked for. A null entry in the
    // list is returned with S_OK and a fetched count of 1, which lets a test offer a missing
    // filter as a success.
    HRESULT STDMETHODCALLTYPE Next(ULONG, IBaseFilter** filter, ULONG* fetched) override {
        if (fetched != nullptr) *fetched = 0;
        if (next_ >= filters_.size()) return S_FALSE;
        *filter = filters_[next_++];
        if (*filter != nullptr) (*filter)->AddRef();
        if (fetched != nullptr) *fetched = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override {
        // The position goes back to the start even when resetResult reports a failure.
        next_ = 0;
        return resetResult;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFilters**) override { return E_NOTIMPL; }

    LONG refs = 1;
    HRESULT resetResult = S_OK;

private:
    std::vector<IBaseFilter*> filters_;
    size_t next_ = 0;
};

// Its reference counts are constants, so the tests can check leaks on the enumerator and the
// filters but not on the graph.
class FakeGraph : public IFilterGraph {
public:
    explicit FakeGraph(FakeEnum* filters) : filters_(filters) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter*, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters** filters) override {
        if (FAILED(enumResult)) return enumResult;
        *filters = filters_;
        // Without an enumerator the call still succeeds and returns null, a case the caller has to
        // catch itself.
        if (filters_ != nullptr) filters_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reconnect(IPin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect(IPin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override { return E_NOTIMPL; }

    HRESULT enumResult = S_OK;

private:
    FakeEnum* filters_;
};

class DumpGraphClocksTest : public ::testing::Test {
protected:
    DumpGraphClocksTest() {
        // The settings must be on disk before the logger is made, because it takes its
        // configuration from them during construction.
        folder.Write("lib.ini", "[Debug]\nTRACE=1\nEnableInRelease=1\nLogToFile=" +
                                    Platform::Utf8FromWide(folder.Wide("out.log")) + "\n");
        log = std::make_unique<Logging>(folder.Wide("lib.dll").c_str());
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        for (const std::string& line : LogTest::ReadLogLines(folder.Path() / "out.log")) {
            // Keeps what follows the second tab, so a tab that belongs to the message survives, as
            // in "\tclock". The " TRACE:1\t" test below drops the header lines.
            const size_t second = line.find('\t', line.find('\t') + 1);
            if (line.find(" TRACE:1\t") != std::string::npos) messages.push_back(line.substr(second + 1));
        }
        return messages;
    }

    TestSupport::ScopedRegistry registry;
    LogTest::TempFolder folder;
    // Declared last so that it is destroyed first: the log file is closed before the folder is
    // removed.
    std::unique_ptr<Logging> log;
};

// The renderer is a clock and its own sync source, so it is announced as the generating clock. The
// third filter is a clock too but follows the renderer, so it gets the plain "\tclock" line, and
// the source, being no clock, gets its name alone. The role line comes before the name.
TEST_F(DumpGraphClocksTest, NamesEveryFilterWithItsClockRole) {
    FakeFilter renderer(WSTR("Audio Renderer"), true);
    FakeFilter source(WSTR("File Source"), false);
    FakeFilter otherClock(WSTR("Other Clock"), true);
    renderer.SetSyncSource(renderer.AsClock());
    source.SetSyncSource(renderer.AsClock());
    otherClock.SetSyncSource(renderer.AsClock());
    FakeEnum filters({&renderer, &source, &otherClock});
    FakeGraph graph(&filters);
    EXPECT_EQ(log->DumpGraphClocks(&graph), S_OK);
    const std::vector<std::string> expected = {"\tCLOCK GENERATE", "Audio Renderer", "File Source", "\tclock",
                                               "Other Clock"};
    EXPECT_EQ(Messages(), expected);
    // The three calls above raised the renderer's count from 1 to 4; clearing the sources brings
    // it back to 1 unless the dump kept a reference.
    source.SetSyncSource(nullptr);
    otherClock.SetSyncSource(nullptr);
    renderer.SetSyncSource(nullptr);
    // Every reference taken was given back.
    EXPECT_EQ(renderer.refs, 1);
    EXPECT_EQ(source.refs, 1);
    EXPECT_EQ(otherClock.refs, 1);
    EXPECT_EQ(filters.refs, 1);
}

TEST_F(DumpGraphClocksTest, FailuresEndTheDump) {
    EXPECT_EQ(log->DumpGraphClocks(nullptr), E_POINTER);

    // EnumFilters succeeds here but yields a null enumerator, which has to become E_FAIL.
    FakeGraph noEnumerator(nullptr);
    EXPECT_EQ(log->DumpGraphClocks(&noEnumerator), E_FAIL);

    FakeEnum empty({});
    FakeGraph failing(&empty);
    failing.enumResult = E_OUTOFMEMORY;
    EXPECT_EQ(log->DumpGraphClocks(&failing), E_OUTOFMEMORY);

    // The same empty enumerator now fails in Reset, and that code has to come back unchanged.
    empty.resetResult = E_UNEXPECTED;
    FakeGraph resetFails(&empty);
    EXPECT_EQ(log->DumpGraphClocks(&resetFails), E_UNEXPECTED);

    FakeEnum nullFilter({nullptr});
    FakeGraph nullGraph(&nullFilter);
    EXPECT_EQ(log->DumpGraphClocks(&nullGraph), E_FAIL);

    FakeFilter broken(WSTR("Broken"), false);
    broken.failInfo = true;
    FakeFilter after(WSTR("After"), false);
    // The broken filter stands first, so "After" would show up in the log if the dump went on past
    // the failure.
    FakeEnum withBroken({&broken, &after});
    FakeGraph brokenGraph(&withBroken);
    EXPECT_EQ(log->DumpGraphClocks(&brokenGraph), E_UNEXPECTED);
    // The whole test shares one log, so this also covers the earlier failing dumps.
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(broken.refs, 1);
    EXPECT_EQ(after.refs, 1);
}

}  // namespace
