/*
 * Gives a test an index to hand to code that expects a host's, with entries served from a plain
 * vector. GetEntry makes a new reference-counted Entry with a copy of the vector's element, and
 * that Entry reports its calls and reference changes back to the index that made it. The index
 * must therefore outlive its entries. Failures are picked through public fields that are read at
 * the moment of each call, so a test can switch them on and off between calls.
 */
#pragma once
// A host's index object and its entry objects, with the declared tables
// (21 and 14 slots), that count their calls and references, and can be
// told to fail an identifier or entry call.

#include "navigation/index/IHostIndex.h"
#include "platform/WideString.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TestSupport {

// Filled by braces in this order, time, number, position, type, so moving a field silently changes
// what such lists mean.
struct HostEntry {
    int64_t time;
    // Also the key that failEntry is compared with, so it need not equal the element's place in
    // the vector.
    uint32_t number;
    int64_t position;
    std::string type;  // "null": no text
};

class TestHostIndex : public DMX::IHostIndex {
public:
    class Entry final : public DMX::IHostIndexEntry {
    public:
        // Copies the value, so later changes to the vector don't reach an entry already handed
        // out. The first reference is counted in the owner by GetEntry, not here.
        Entry(TestHostIndex* owner, const HostEntry& value) : owner_(owner), value_(value) {}

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override {
            ++owner_->entryReferences;
            return static_cast<ULONG>(++references_);
        }
        ULONG STDMETHODCALLTYPE Release() override {
            // The owner's total is lowered before the entry can be deleted, since owner_ is gone
            // afterwards.
            --owner_->entryReferences;
            // Kept in a local because references_ may not be read after delete this.
            const int left = --references_;
            if (left == 0) {
                delete this;
            }
            return static_cast<ULONG>(left);
        }
        HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
        // Splits the 64-bit time into two halves: 0x123456789 gives high 1 and low 0x23456789, and
        // -1 gives 0xFFFFFFFF in both.
        HRESULT STDMETHODCALLTYPE GetTime(uint32_t* high, uint32_t* low) override {
            *high = static_cast<uint32_t>(static_cast<uint64_t>(value_.time) >> 32);
            *low = static_cast<uint32_t>(value_.time);
            return Result("time");
        }
        HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetNumber(uint32_t* number) override {
            *number = value_.number;
            return Result("number");
        }
        HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetPosition(uint32_t* high, uint32_t* low) override {
            *high = static_cast<uint32_t>(static_cast<uint64_t>(value_.position) >> 32);
            *low = static_cast<uint32_t>(value_.position);
            return Result("position");
        }
        // The type "null" yields a null BSTR together with the usual result, which lets a test
        // tell missing text from a failed call. Otherwise the caller receives a new BSTR to free.
        HRESULT STDMETHODCALLTYPE GetPictureType(BSTR* type) override {
            *type = value_.type == "null" ? nullptr : SysAllocString(Platform::WideFromUtf8(value_.type).c_str());
            return Result("type");
        }

    private:
        // Counts the call before deciding, so failed calls show in the tally too. A failure needs
        // both the entry's number and the call's name to match, and entries that share a number
        // fail alike. The getters fill their outputs first, so a failing call still leaves its
        // value there.
        HRESULT Result(const char* call) {
            ++owner_->calls[call];
            return owner_->failEntry == value_.number && owner_->failCall == call ? E_FAIL : S_OK;
        }
        TestHostIndex* owner_;
        HostEntry value_;
        // The reference that GetEntry passes to its caller.
        int references_ = 1;
    };

    explicit TestHostIndex(std::vector<HostEntry> entries) : entries(std::move(entries)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    // The test owns the object; the count shows what the filter holds.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
    HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
    // The Has calls answer 1 for a field of zero or more and 0 for a negative one.
    HRESULT STDMETHODCALLTYPE HasProgram(uint32_t* has) override { return Id("HasProgram", has, program >= 0); }
    // A negative field is still handed out with the normal result: -1 arrives as 0xFFFFFFFF.
    // Callers have to ask HasProgram first.
    HRESULT STDMETHODCALLTYPE GetProgram(uint32_t* value) override { return Id("GetProgram", value, program); }
    HRESULT STDMETHODCALLTYPE HasPID(uint32_t* has) override { return Id("HasPID", has, pid >= 0); }
    HRESULT STDMETHODCALLTYPE GetPID(uint32_t* value) override { return Id("GetPID", value, pid); }
    HRESULT STDMETHODCALLTYPE HasStreamId(uint32_t* has) override { return Id("HasStreamId", has, streamId >= 0); }
    HRESULT STDMETHODCALLTYPE GetStreamId(uint32_t* value) override { return Id("GetStreamId", value, streamId); }
    HRESULT STDMETHODCALLTYPE Reserved17() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved18() override { return E_NOTIMPL; }
    // Has no failure switch. An override of 0 reports an empty index even when entries exist.
    HRESULT STDMETHODCALLTYPE GetEntryCount(uint32_t* count) override {
        ++calls["GetEntryCount"];
        *count = countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(entries.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEntry(uint32_t index, DMX::IHostIndexEntry** entry) override {
        ++calls["GetEntry"];
        // The range test comes first, so entries[index] is read only for an index that exists.
        // Either failure hands out null and leaves entryReferences unchanged.
        if (index >= entries.size() || (failEntry == entries[index].number && failCall == std::string("GetEntry"))) {
            *entry = nullptr;
            return E_FAIL;
        }
        // Matches the reference a new Entry starts with, which its last Release takes off again.
        ++entryReferences;
        *entry = new Entry(this, entries[index]);
        return S_OK;
    }

    std::vector<HostEntry> entries;
    // Negative: not given.
    int64_t program = 1;
    int64_t pid = 0x100;
    int64_t streamId = 0xE0;
    // A count beyond the entries (entries past it are absent); -1: theirs.
    int64_t countOverride = -1;
    // The named call fails (identifier calls by name; entry calls for the
    // entry with number failEntry).
    std::string failCall;
    uint32_t failEntry = UINT32_MAX;
    int references = 1;
    // Sum over the live entries; back at 0 once each one handed out has been fully released.
    int entryReferences = 0;
    // Keyed by method name for the index's own calls, and by "time", "number", "position" and
    // "type" for those of the entries.
    std::map<std::string, int> calls;

private:
    // Shared by the identifier calls. It ignores failEntry, and writes the value even when the
    // call is told to fail.
    HRESULT Id(const char* call, uint32_t* out, int64_t value) {
        ++calls[call];
        *out = static_cast<uint32_t>(value);
        return failCall == call ? E_FAIL : S_OK;
    }
};

}  // namespace TestSupport
