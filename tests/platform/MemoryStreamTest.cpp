/*
 * Exercises the in-memory IStream and IStorage through their COM interfaces. One fixture gives
 * each test an empty stream; the other builds a storage on top of a memory byte array, and its
 * tests create, reopen, list and remove named streams there. Both compare CUnknown's live object
 * count before and after, so a missed Release fails the test. Where Windows' own implementation
 * answers differently, the expectation is chosen at compile time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Platform.h"
#include "platform/com/CUnknown.h"

namespace {

// Seek takes its offset as a LARGE_INTEGER, which a plain number does not convert to.
LARGE_INTEGER Offset(LONGLONG value) {
    LARGE_INTEGER offset;
    offset.QuadPart = value;
    return offset;
}

class MemoryStreamTest : public ::testing::Test {
protected:
    // The null handle asks for a new memory block, and TRUE has it freed with the last reference
    // to the stream.
    void SetUp() override { ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream_), S_OK); }
    void TearDown() override {
        // The stream must go before the count is compared. It is null if SetUp failed.
        if (stream_ != nullptr) stream_->Release();
        EXPECT_EQ(CUnknown::LiveObjectCount(), live_);
    }
    // Initialized with the fixture object, before SetUp creates the stream, so the stream itself
    // is not in this figure.
    LONG live_ = CUnknown::LiveObjectCount();
    IStream* stream_ = nullptr;
};

TEST_F(MemoryStreamTest, WriteSeekReadRoundTrip) {
    const char data[] = "settings";
    ULONG done = 0;
    ASSERT_EQ(stream_->Write(data, 8, &done), S_OK);
    EXPECT_EQ(done, 8u);
    ULARGE_INTEGER position{};
    ASSERT_EQ(stream_->Seek(Offset(0), STREAM_SEEK_CUR, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 8u);
    // Writing left the position at 8. From offset 2 only six bytes, "ttings", are left for the
    // 16-byte read that follows.
    ASSERT_EQ(stream_->Seek(Offset(2), STREAM_SEEK_SET, nullptr), S_OK);
    char back[16] = {};
    ASSERT_EQ(stream_->Read(back, sizeof back, &done), S_OK);
    EXPECT_EQ(done, 6u);  // a short read at the end is not an error
    EXPECT_EQ(std::memcmp(back, "ttings", 6), 0);
    // At the end a read still succeeds, so a reading loop has to stop on the byte count and not on
    // the status.
    ASSERT_EQ(stream_->Read(back, 4, &done), S_OK);
    EXPECT_EQ(done, 0u);
}

TEST_F(MemoryStreamTest, SeekingPastTheEndLeavesZerosOnWrite) {
    // Moving past the end is allowed. After the one-byte write at offset 3 the size is 4.
    ASSERT_EQ(stream_->Seek(Offset(3), STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(stream_->Write("x", 1, nullptr), S_OK);
    STATSTG stat{};
    ASSERT_EQ(stream_->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 4u);
    EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
    ASSERT_EQ(stream_->Seek(Offset(0), STREAM_SEEK_SET, nullptr), S_OK);
    // Filled with ones, so any zeros found below must have come from the stream.
    uint8_t back[4] = {1, 1, 1, 1};
    ULONG done = 0;
    ASSERT_EQ(stream_->Read(back, 4, &done), S_OK);
#ifndef _WIN32
    // Windows leaves the gap as the grown memory block happens to hold.
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[2], 0);
#endif
    EXPECT_EQ(back[3], 'x');
}

TEST_F(MemoryStreamTest, SeekBeforeTheStartFails) {
    ASSERT_EQ(stream_->Write("ab", 2, nullptr), S_OK);
#ifdef _WIN32
    EXPECT_EQ(stream_->Seek(Offset(-3), STREAM_SEEK_END, nullptr), STG_E_SEEKERROR);  // Windows' own code
#else
    EXPECT_EQ(stream_->Seek(Offset(-3), STREAM_SEEK_END, nullptr), STG_E_INVALIDFUNCTION);
#endif
    ULARGE_INTEGER position{};
    // With two bytes stored, -3 from the end would land at -1 and is refused, while -1 lands at 1.
    ASSERT_EQ(stream_->Seek(Offset(-1), STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 1u);
}

TEST_F(MemoryStreamTest, CloneSharesBytesWithItsOwnPosition) {
    ASSERT_EQ(stream_->Write("abcd", 4, nullptr), S_OK);
    IStream* clone = nullptr;
    ASSERT_EQ(stream_->Clone(&clone), S_OK);
    // Moves only the clone back to the start; the original stays at 4.
    ASSERT_EQ(clone->Seek(Offset(0), STREAM_SEEK_SET, nullptr), S_OK);
    char c = 0;
    ASSERT_EQ(clone->Read(&c, 1, nullptr), S_OK);
    EXPECT_EQ(c, 'a');
    // Goes to offset 4 and makes the size 5, which the clone sees. With a shared position the
    // clone's read would have left it at 1, and this write would replace 'b' without growing the
    // stream.
    ASSERT_EQ(stream_->Write("e", 1, nullptr), S_OK);
    STATSTG stat{};
    ASSERT_EQ(clone->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 5u);
    clone->Release();
}

TEST_F(MemoryStreamTest, AnswersStreamInterfacesOnly) {
    void* object = nullptr;
    ASSERT_EQ(stream_->QueryInterface(IID_ISequentialStream, &object), S_OK);
    // A successful query carries a reference that has to be given back, or TearDown's count would
    // be one too high.
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(stream_->QueryInterface(IID_IStorage, &object), E_NOINTERFACE);
}

class MemoryStorageTest : public ::testing::Test {
protected:
    // The byte array comes first because the storage is created on top of it.
    void SetUp() override {
        ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, &lockBytes_), S_OK);
        ASSERT_EQ(StgCreateDocfileOnILockBytes(lockBytes_, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                                               &storage_),
                  S_OK);
    }
    // The fixture holds a reference to each object, and both must be released before the count is
    // compared.
    void TearDown() override {
        if (storage_ != nullptr) storage_->Release();
        if (lockBytes_ != nullptr) lockBytes_->Release();
        EXPECT_EQ(CUnknown::LiveObjectCount(), live_);
    }
    // Lists the element names in the order the storage enumerates them.
    std::vector<Platform::WString> Names() {
        std::vector<Platform::WString> names;
        IEnumSTATSTG* elements = nullptr;
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(storage_->EnumElements(0, nullptr, 0, &elements), S_OK);
        STATSTG stat{};
        ULONG fetched = 0;
        // At the end Next returns S_FALSE, which is also a success code, so the loop compares with
        // S_OK exactly.
        while (elements->Next(1, &stat, &fetched) == S_OK && fetched == 1) {
            names.emplace_back(stat.pwcsName);
            // The name is allocated for the caller, who frees it once it has been copied.
            CoTaskMemFree(stat.pwcsName);
        }
        elements->Release();
        return names;
    }
    LONG live_ = CUnknown::LiveObjectCount();
    ILockBytes* lockBytes_ = nullptr;
    IStorage* storage_ = nullptr;
};

TEST_F(MemoryStorageTest, NamedStreamsPersistInTheStorage) {
    IStream* stream = nullptr;
    ASSERT_EQ(storage_->CreateStream(WSTR("SaveToRegistry"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &stream),
              S_OK);
    ASSERT_EQ(stream->Write("abc", 3, nullptr), S_OK);
    // Closed before it is opened again below, as it was opened for exclusive use.
    stream->Release();

    EXPECT_EQ(Names(), std::vector<Platform::WString>{WSTR("SaveToRegistry")});
    // Found under a different spelling: element names ignore case.
    ASSERT_EQ(storage_->OpenStream(WSTR("savetoregistry"), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0, &stream),
              S_OK);
    char back[4] = {};
    ULONG done = 0;
    ASSERT_EQ(stream->Read(back, 4, &done), S_OK);
    // Four bytes were asked for and three came back, so the data outlived the stream object that
    // wrote it.
    EXPECT_EQ(done, 3u);
    stream->Release();
}

TEST_F(MemoryStorageTest, CreateRefusesExistingUnlessAskedToReplace) {
    IStream* stream = nullptr;
    ASSERT_EQ(storage_->CreateStream(WSTR("a"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &stream), S_OK);
    ASSERT_EQ(stream->Write("abc", 3, nullptr), S_OK);
    stream->Release();
    // "A" clashes with the existing "a", and without STGM_CREATE the old stream is kept.
    EXPECT_EQ(storage_->CreateStream(WSTR("A"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &stream),
              STG_E_FILEALREADYEXISTS);
    ASSERT_EQ(storage_->CreateStream(WSTR("a"), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &stream),
              S_OK);
    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    // Zero rather than 3: replacing a stream drops its old contents.
    EXPECT_EQ(stat.cbSize.QuadPart, 0u);
    stream->Release();
}

TEST_F(MemoryStorageTest, MissingAndBadNames) {
    IStream* stream = nullptr;
    EXPECT_EQ(storage_->OpenStream(WSTR("missing"), nullptr, STGM_SHARE_EXCLUSIVE, 0, &stream), STG_E_FILENOTFOUND);
    EXPECT_EQ(stream, nullptr);
    // The name has 34 characters, more than the 31 a compound file allows.
    EXPECT_EQ(storage_->CreateStream(WSTR("0123456789012345678901234567890123"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                     0, 0, &stream),
              STG_E_INVALIDNAME);
    EXPECT_EQ(storage_->DestroyElement(WSTR("missing")), STG_E_FILENOTFOUND);
}

TEST_F(MemoryStorageTest, DestroyElementRemovesTheStream) {
    IStream* stream = nullptr;
    ASSERT_EQ(storage_->CreateStream(WSTR("one"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &stream), S_OK);
    stream->Release();
    ASSERT_EQ(storage_->CreateStream(WSTR("two"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &stream), S_OK);
    stream->Release();
    ASSERT_EQ(storage_->DestroyElement(WSTR("one")), S_OK);
    // Only the named stream goes; its neighbour stays listed.
    EXPECT_EQ(Names(), std::vector<Platform::WString>{WSTR("two")});
}

}  // namespace
