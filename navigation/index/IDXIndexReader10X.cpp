/*
 * Stores the entries of a registry's navigable streams in a little-endian binary file and reads
 * them back. Save picks the streams, and WriteFileContent emits a file header, then a header and
 * fixed-size records for each stream. Load runs Read, which parses into a local list through
 * ReadStreams and ReadStream, then Apply, which passes the entries on. Saving and loading share
 * file_, so both begin by closing it; fileSize_ and filePosition_ serve reading alone and bound
 * it. Distances and timestamps are not stored: distances are recomputed for video, timestamps come
 * back as none.
 */
#include "navigation/index/IDXIndexReader10X.h"

#include "navigation/SRRoot.h"
#include "navigation/SRStream.h"
#include "navigation/index/IDXStreamBase.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <list>
#include <new>

namespace DMX {

namespace {

// The stream kind GUIDs in their little-endian byte layout.
constexpr std::array<uint8_t, 16> kVideoKind = {0x79, 0x4B, 0xEC, 0xE6, 0x52, 0x39, 0xB5, 0x4B,
                                                0x8B, 0xE9, 0x82, 0x6D, 0x48, 0xA0, 0x25, 0xC8};
constexpr std::array<uint8_t, 16> kAudioKind = {0x9B, 0x4B, 0xEC, 0xE6, 0x52, 0x39, 0xB5, 0x4B,
                                                0x8B, 0xE9, 0x82, 0x6D, 0x48, 0xA0, 0x25, 0xC8};

// Set in each stream header written, so saved flags are never zero. ReadStream fills in the stream
// identifier only when they are not zero.
constexpr uint16_t kFlagsAlways = 0x0005;
constexpr uint16_t kFlagPid = 0x0002;
constexpr uint16_t kFlagSubstream = 0x0008;

// Shifting fixes the byte order in the file whatever the host's is, and out needs no alignment:
// 0x1234 is stored as 0x34, 0x12.
void Put16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void Put64(uint8_t* out, uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint16_t Get16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | (in[1] << 8)); }

// Starts at the highest byte so that in[0] ends up in the low bits, the reverse of Put32.
uint32_t Get32(const uint8_t* in) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | in[i];
    }
    return value;
}

uint64_t Get64(const uint8_t* in) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | in[i];
    }
    return value;
}

// The type text of an entry record: four bytes, zero-padded.
void PutPictureType(uint8_t* out, uint32_t type) {
    static const char* const kTexts[] = {"", "I", "P", "B", "IDR"};
    // A type outside the table is written as empty text and so loads as no picture type.
    const char* text = type < 5 ? kTexts[type] : "";
    // The zeros go in first because the copy leaves out the terminator. Even "IDR" then keeps a
    // zero fourth byte, which ParsePictureType compares.
    std::memset(out, 0, 4);
    std::memcpy(out, text, std::strlen(text));
}

// HRESULT_FROM_WIN32 turns a zero error into S_OK, which would pass a failed call off as a
// success, hence the fallback. Call this right after the failing function, before another Win32
// call can overwrite the error.
HRESULT LastErrorOr(HRESULT fallback) {
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? fallback : HRESULT_FROM_WIN32(error);
}

// The source name's first units: at most 255, never the first half of a
// surrogate pair without its second.
size_t NameUnits(const WCHAR* name) {
    size_t n = 0;
    while (name != nullptr && n < IDXIndexReader10X::kNameUnits && name[n] != 0) {
        ++n;
    }
    if (n == IDXIndexReader10X::kNameUnits && name[n] != 0) {
        // The name goes on past the limit here. If the last kept unit opens a surrogate pair, 254
        // units are kept instead of 255.
        const uint16_t last = static_cast<uint16_t>(name[n - 1]);
        if (last >= 0xD800 && last <= 0xDBFF) {
            --n;
        }
    }
    return n;
}

}  // namespace

IDXIndexReader10X::IDXIndexReader10X(SRRoot* registry) : registry_(registry) {}

IDXIndexReader10X::~IDXIndexReader10X() {
    Close();
}

void IDXIndexReader10X::Close() {
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }
}

// Comparing two bytes takes in the terminator, so "I" does not match the start of "IDR". The text
// lies at byte 12 of the record, where WriteFileContent puts it.
uint32_t IDXIndexReader10X::ParsePictureType(const uint8_t* record) {
    const char* text = reinterpret_cast<const char*>(record + 12);
    if (std::memcmp(text, "I", 2) == 0) {
        return IDXPictureType_I;
    }
    if (std::memcmp(text, "P", 2) == 0) {
        return IDXPictureType_P;
    }
    if (std::memcmp(text, "B", 2) == 0) {
        return IDXPictureType_B;
    }
    if (std::memcmp(text, "IDR", 4) == 0) {
        return IDXPictureType_IDR;
    }
    return IDXPictureType_None;
}

const char* IDXIndexReader10X::ContainerCode(uint32_t streamType) {
    static const char* const kCodes[] = {"UNK",  "M1SS", "M2PR", "M2TR", "MVOS", "MPVA", "MAOS", "MAC3",
                                         "MAVC", "M1SS", "MVC1", "M263", "M4MP", "MAAC", "MVOS", "MAOS",
                                         "MVOS", "MVOS", "MVOS", "MVOS", "MAOS", "MSUB"};
    // Types from 22 up lie outside the table and get the code of type 0, so the result is never
    // null.
    return streamType < sizeof kCodes / sizeof kCodes[0] ? kCodes[streamType] : kCodes[0];
}

void IDXIndexReader10X::RebuildDistances(std::vector<UnitEntry>& entries) {
    const bool withIdr = std::any_of(entries.begin(), entries.end(),
                                     [](const UnitEntry& e) { return e.pictureType == IDXPictureType_IDR; });
    uint32_t last = 0;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < entries.size(); ++i) {
        UnitEntry& entry = entries[i];
        if (withIdr) {
            if (entry.pictureType == IDXPictureType_IDR) {
                last = i;
            }
            entry.distance = i - last;
        } else if (entry.pictureType == IDXPictureType_I || entry.pictureType == IDXPictureType_IDR) {
            entry.distance = 0;
            previous = last;
            last = i;
        } else {
            entry.distance = i - (entry.pictureType == IDXPictureType_B ? previous : last);
        }
    }
}

// ---- Save ------------------------------------------------------------------

HRESULT IDXIndexReader10X::WriteBytes(const void* data, size_t size) {
    DWORD written = 0;
    if (!WriteFile(file_, data, static_cast<DWORD>(size), &written, nullptr)) {
        return LastErrorOr(E_FAIL);
    }
    return written == size ? S_OK : E_FAIL;
}

HRESULT IDXIndexReader10X::Save(const WCHAR* sourceName, const WCHAR* fileName) {
    Close();
    if (registry_ == nullptr || fileName == nullptr || fileName[0] == 0) {
        return E_FAIL;
    }
    std::list<SRStream*> all;
    registry_->GetStreams(all);
    std::vector<SRStream*> kept;
    for (SRStream* stream : all) {
        // WriteFileContent uses the index of each stream kept here without testing it again, so
        // the null test has to stay.
        const IDXStreamBase* index = stream->GetIndexStream();
        if (stream->IsNavigable() && index != nullptr && index->GetEntryCount() > 0) {
            kept.push_back(stream);
        }
    }
    if (kept.empty()) {
        return E_FAIL;
    }
    // Written beside the target, then renamed over it.
    Platform::WString temporary(fileName);
    temporary += Platform::WideFromUtf8(".tmp");
    file_ = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        return LastErrorOr(E_FAIL);
    }
    HRESULT hr = WriteFileContent(sourceName, kept);
    // The handle was opened without delete sharing, so the rename and the deletion below would
    // fail while it is still open.
    Close();
    if (SUCCEEDED(hr) && !MoveFileExW(temporary.c_str(), fileName, MOVEFILE_REPLACE_EXISTING)) {
        hr = LastErrorOr(E_FAIL);
    }
    if (FAILED(hr)) {
        // hr is already settled, so a failed deletion does not change what the caller gets.
        DeleteFileW(temporary.c_str());
    }
    return hr;
}

HRESULT IDXIndexReader10X::WriteFileContent(const WCHAR* sourceName, const std::vector<SRStream*>& streams) {
    uint8_t header[kHeader11Size] = {};
    Put16(header, kVersion11);
    Put16(header + 2, static_cast<uint16_t>(streams.size()));
    // At most 255 units fill bytes 4 to 513, which leaves the zeroed unit at 514 as the terminator
    // before the container code at 516.
    const size_t units = NameUnits(sourceName);
    for (size_t i = 0; i < units; ++i) {
        Put16(header + 4 + 2 * i, static_cast<uint16_t>(sourceName[i]));
    }
    const char* code = ContainerCode(registry_->Settings().streamType);
    // Each character is widened to a 16-bit unit. A three-letter code such as "UNK" leaves the
    // last of the four units zero.
    for (size_t i = 0; i < 4 && code[i] != 0; ++i) {
        Put16(header + 516 + 2 * i, static_cast<uint8_t>(code[i]));
    }
    HRESULT hr = WriteBytes(header, sizeof header);
    std::vector<uint8_t> chunk;
    for (size_t s = 0; s < streams.size() && SUCCEEDED(hr); ++s) {
        SRStream& stream = *streams[s];
        const std::vector<UnitEntry>& entries = stream.GetIndexStream()->Entries();
        const SPL::StreamIdentifier& id = stream.streamId;
        uint8_t streamHeader[kStreamHeaderSize] = {};
        Put16(streamHeader, kStreamVersion);
        std::memcpy(streamHeader + 4, (stream.IsVideo() ? kVideoKind : kAudioKind).data(), 16);
        // A stream found by PID without a substream gets 0x0005 | 0x0002 = 0x0007; a substream id
        // adds 0x0008.
        const uint16_t flags = static_cast<uint16_t>(kFlagsAlways | (id.pidMode ? kFlagPid : 0) |
                                                     (id.substreamId != 0 ? kFlagSubstream : 0));
        Put16(streamHeader + 24, flags);
        Put16(streamHeader + 26, static_cast<uint16_t>(id.program));
        Put16(streamHeader + 28, id.pidMode ? static_cast<uint16_t>(id.pid) : 0);
        Put16(streamHeader + 30, id.streamId);
        Put16(streamHeader + 32, id.substreamId);
        Put32(streamHeader + 36, static_cast<uint32_t>(entries.size()));
        hr = WriteBytes(streamHeader, sizeof streamHeader);
        const bool video = stream.IsVideo();
        // 3000 entries go out as one chunk of 2730 and one of 270. A failed write ends both loops,
        // and its error is what the method returns.
        for (size_t first = 0; first < entries.size() && SUCCEEDED(hr); first += kChunkEntries) {
            const size_t count = std::min<size_t>(kChunkEntries, entries.size() - first);
            chunk.assign(count * kEntrySize, 0);
            for (size_t k = 0; k < count; ++k) {
                const UnitEntry& entry = entries[first + k];
                uint8_t* record = chunk.data() + k * kEntrySize;
                Put64(record, static_cast<uint64_t>(entry.time));
                Put32(record + 8, entry.number);
                PutPictureType(record + 12, video ? entry.pictureType : IDXPictureType_None);
                Put64(record + 16, static_cast<uint64_t>(entry.position));
            }
            hr = WriteBytes(chunk.data(), chunk.size());
        }
    }
    return hr;
}

// ---- Load ------------------------------------------------------------------

bool IDXIndexReader10X::ReadBytes(void* data, size_t size) {
    // A read past the end is refused before ReadFile is called and leaves the position alone.
    // filePosition_ never exceeds fileSize_, so the difference is not negative when cast.
    if (size > static_cast<uint64_t>(fileSize_ - filePosition_)) {
        return false;
    }
    DWORD read = 0;
    if (!ReadFile(file_, data, static_cast<DWORD>(size), &read, nullptr) || read != size) {
        return false;
    }
    filePosition_ += static_cast<int64_t>(size);
    return true;
}

// filePosition_ has to follow the real file pointer, because ReadBytes and ReadStreams measure by
// it what is left. It changes only once the seek has succeeded.
bool IDXIndexReader10X::SeekTo(int64_t position) {
    LARGE_INTEGER distance;
    distance.QuadPart = position;
    if (!SetFilePointerEx(file_, distance, nullptr, FILE_BEGIN)) {
        return false;
    }
    filePosition_ = position;
    return true;
}

HRESULT IDXIndexReader10X::Load(const WCHAR* fileName) {
    const HRESULT hr = Read(fileName);
    if (SUCCEEDED(hr)) {
        Apply();
    }
    return hr;
}

// Consumes what the last successful Read left in loaded_. That Read also ensures that registry_ is
// not null and that each stream has an index, neither of which is tested here. The duration comes
// last because it is taken from the entries just set.
void IDXIndexReader10X::Apply() {
    for (LoadedStream& stream : loaded_) {
        stream.stream->GetIndexStream()->SetEntries(stream.entries);
    }
    loaded_.clear();
    registry_->UpdateDurationFromIndex();
}

HRESULT IDXIndexReader10X::Read(const WCHAR* fileName) {
    Close();
    loaded_.clear();
    if (registry_ == nullptr || fileName == nullptr || fileName[0] == 0) {
        return E_FAIL;
    }
    file_ = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        return LastErrorOr(E_FAIL);
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file_, &size) || size.QuadPart < 0) {
        Close();
        return E_FAIL;
    }
    fileSize_ = size.QuadPart;
    filePosition_ = 0;

    // Collected in a local list, so that a failure midway leaves loaded_ empty.
    std::vector<LoadedStream> loaded;
    bool read = false;
    try {
        uint8_t header[kHeader11Size];
        // The 1.1 layout is tried first. If its header or one of its streams fails, the file is
        // read again from the start as 1.0, whose version field lies at offset 260. The shorter
        // 1.0 header fits in the same buffer.
        if (ReadBytes(header, kHeader11Size) && Get16(header) == kVersion11) {
            read = ReadStreams(Get16(header + 2), loaded);
        }
        if (!read && SeekTo(0) && ReadBytes(header, kHeader10Size) &&
            Get16(header + kVersion10Offset) == kVersion10) {
            // Drops streams that the 1.1 attempt may have collected before it failed.
            loaded.clear();
            read = ReadStreams(-1, loaded);
        }
    } catch (const std::bad_alloc&) {
        read = false;
    }
    Close();
    if (!read) {
        return E_FAIL;
    }
    // Every stream was read and found: Apply hands them over.
    loaded_ = std::move(loaded);
    return S_OK;
}

// The streams must fill the file exactly: leftover bytes are taken for another stream header and
// fail the load if they are not one. The loop ends because each successful ReadStream consumes at
// least a 40-byte header. More streams than declared are accepted, fewer are not.
bool IDXIndexReader10X::ReadStreams(int32_t declared, std::vector<LoadedStream>& out) {
    while (filePosition_ != fileSize_) {
        if (!ReadStream(out)) {
            return false;
        }
    }
    // An index without streams is none; a 1.1 header counts its streams.
    return !out.empty() && (declared < 0 || out.size() >= static_cast<size_t>(declared));
}

bool IDXIndexReader10X::ReadStream(std::vector<LoadedStream>& out) {
    uint8_t header[kStreamHeaderLongSize];
    if (!ReadBytes(header, 2)) {
        return false;
    }
    const uint16_t version = Get16(header);
    if (version != kStreamVersion && version != kStreamVersionLong) {
        return false;
    }
    // The version already read decides the length. The four extra bytes of the long form are read
    // to get to the entries but are not used.
    const size_t headerSize = version == kStreamVersion ? kStreamHeaderSize : kStreamHeaderLongSize;
    if (!ReadBytes(header + 2, headerSize - 2)) {
        return false;
    }
    const bool video = std::memcmp(header + 4, kVideoKind.data(), 16) == 0;
    if (!video && std::memcmp(header + 4, kAudioKind.data(), 16) != 0) {
        return false;
    }
    const uint32_t count = Get32(header + 36);
    // The entries must fit in what is left before anything is read for them.
    if (uint64_t{count} * kEntrySize > static_cast<uint64_t>(fileSize_ - filePosition_)) {
        return false;
    }
    LoadedStream stream{nullptr, {}};
    std::vector<uint8_t> chunk;
    for (uint32_t first = 0; first < count; first += kChunkEntries) {
        const uint32_t n = std::min(kChunkEntries, count - first);
        chunk.resize(size_t{n} * kEntrySize);
        if (!ReadBytes(chunk.data(), chunk.size())) {
            return false;
        }
        for (uint32_t k = 0; k < n; ++k) {
            const uint8_t* record = chunk.data() + size_t{k} * kEntrySize;
            UnitEntry entry(static_cast<int64_t>(Get64(record)), TimeLine::kNone, Get32(record + 8),
                            static_cast<int64_t>(Get64(record + 16)),
                            video ? ParsePictureType(record) : IDXPictureType_None);
            stream.entries.push_back(entry);
        }
    }
    // This waits for the last chunk because a single IDR anywhere changes how the whole stream is
    // counted.
    if (video) {
        RebuildDistances(stream.entries);
    }
    const uint16_t flags = Get16(header + 24);
    SPL::StreamIdentifier id;
    // Zero flags leave the identifier as constructed, and the lookup goes by that.
    if (flags != 0) {
        id.Set(Get16(header + 26), static_cast<uint8_t>(Get16(header + 30)), static_cast<uint8_t>(Get16(header + 32)),
               Get16(header + 28), 0);
    }
    stream.stream = registry_->FindStream(id);
    // One stream without a match fails the whole load. The index test here is what lets Apply call
    // SetEntries without one.
    if (stream.stream == nullptr || stream.stream->GetIndexStream() == nullptr) {
        return false;
    }
    out.push_back(std::move(stream));
    return true;
}

}  // namespace DMX
