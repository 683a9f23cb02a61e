#pragma once
// The ".inx" index file: saves the stream registry's built index next to the
// source and loads it on a later connection, so that the whole-file pass is
// needed once. A file header (version, stream count, source name, container
// code), then per stream a header naming the stream and its entries.
//
// One object serves one Save or one Load, on a thread that holds no lock:
// Load hands the entries to the streams only after every stream header and
// entry was read and every stream was found, so a failed load leaves each
// stream's index as it was. Save writes a temporary file beside the target
// and renames it over the target only when everything was written, so a
// failed save keeps the old file. The caller serialises both against seeks
// reading the entries.

#include "navigation/index/UnitEntry.h"
#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DMX {

class SRRoot;
class SRStream;

class IDXIndexReader10X {
public:
    static constexpr uint16_t kVersion11 = 0x0101;
    static constexpr uint16_t kVersion10 = 0x0100;
    static constexpr uint16_t kStreamVersion = 0x0100;
    static constexpr uint16_t kStreamVersionLong = 0x0101;
    static constexpr size_t kHeader11Size = 524;
    static constexpr size_t kHeader10Size = 264;
    static constexpr size_t kVersion10Offset = 260;
    static constexpr size_t kStreamHeaderSize = 40;
    static constexpr size_t kStreamHeaderLongSize = 44;
    static constexpr size_t kEntrySize = 24;
    // Entries per read or write: 65520 bytes.
    static constexpr uint32_t kChunkEntries = 2730;
    // UTF-16 units of the source name kept, before the terminator.
    static constexpr size_t kNameUnits = 255;

    // registry: the filter's stream registry (not owned).
    explicit IDXIndexReader10X(SRRoot* registry);
    IDXIndexReader10X(const IDXIndexReader10X&) = delete;
    IDXIndexReader10X& operator=(const IDXIndexReader10X&) = delete;
    virtual ~IDXIndexReader10X();

    // Writes the entries of every navigable stream that has any. E_FAIL
    // (nothing touched) when none has; the Win32 error of a failed create,
    // write or rename; E_FAIL for a short write.
    HRESULT Save(const WCHAR* sourceName, const WCHAR* fileName);
    // Read, then Apply. The Win32 error when the file cannot be opened;
    // E_FAIL for anything malformed, truncated or naming a stream the
    // registry does not have.
    HRESULT Load(const WCHAR* fileName);
    // Reads a 1.1 or 1.0 file and finds each stream header's stream; no
    // stream's index changes (the caller may hold no lock).
    HRESULT Read(const WCHAR* fileName);
    // Hands each stream what Read found and lets the registry take its
    // duration from the index (under the lock that guards the seeks).
    void Apply();
    void Close();

    // The picture type of a 24-byte entry record's type text: "I" 1, "P" 2,
    // "B" 3, "IDR" 4 (terminator included), else 0.
    static uint32_t ParsePictureType(const uint8_t* record);
    // The four-character container code of a ZM_COMMON::_tStreamType.
    static const char* ContainerCode(uint32_t streamType);
    // The loader's distances over one video stream's entries in file order:
    // with any IDR entry, back to the latest IDR; else I 0, B back to the I
    // before the latest, others back to the latest I.
    static void RebuildDistances(std::vector<UnitEntry>& entries);

private:
    struct LoadedStream {
        SRStream* stream;
        std::vector<UnitEntry> entries;
    };

    HRESULT WriteBytes(const void* data, size_t size);
    bool ReadBytes(void* data, size_t size);
    bool SeekTo(int64_t position);
    HRESULT WriteFileContent(const WCHAR* sourceName, const std::vector<SRStream*>& streams);
    // Stream headers and entries from the current position to the end of
    // the file; declared: the 1.1 header's count, or -1.
    bool ReadStreams(int32_t declared, std::vector<LoadedStream>& out);
    bool ReadStream(std::vector<LoadedStream>& out);

    std::vector<LoadedStream> loaded_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    int64_t fileSize_ = 0;
    int64_t filePosition_ = 0;
    SRRoot* registry_;
};

}  // namespace DMX
