#pragma once
// Base of one entry of a table (a PMT elementary-stream entry; the program
// stream map and the system header reuse it): its descriptor loop as
// received, the descriptors parsed from it, and descriptors added later.

#include <cstdint>
#include <vector>

#include "parser/containers/TSDescriptorsList.h"
#include "parser/framework/BaseHeader.h"

namespace SPL {
class BitstreamWriter;
}

namespace SPL_TS {

class TSTableEntry : public SPL::BaseHeaderSimple {
public:
    TSTableEntry() = default;
    TSTableEntry(const TSTableEntry& other);
    TSTableEntry& operator=(const TSTableEntry& other);
    ~TSTableEntry() override = default;

    // Drops the raw descriptor bytes, the extra bytes and both lists.
    void Reset() override;
    // Becomes a copy of other: the descriptor list is rebuilt from other's
    // raw bytes when it has any, else both lists are copied.
    virtual void Assign(const TSTableEntry& other);
    virtual void WriteExtra(SPL::BitstreamWriter& writer) const;
    // Raw descriptor bytes plus extra bytes.
    virtual uint32_t GetSize() const;
    // Identify the entry inside its table.
    virtual uint16_t GetKey1() const { return 0; }
    virtual uint16_t GetKey2() const { return 0; }

    // Resets the entry, keeps a copy of the loop and parses it. A last
    // descriptor that runs past the loop's end is dropped.
    void SetDescriptorBytes(const uint8_t* data, uint32_t length);
    void ParseDescriptors();
    void SetExtraBytes(const uint8_t* data, uint32_t length);

    const SPL::TSDescriptorsList& GetDescriptors() const { return descriptors; }
    const SPL::TSDescriptorsList& GetAddedDescriptors() const { return addedDescriptors; }
    // Appends a copy to the added list (written once) or to the descriptor list.
    void AddDescriptor(const SPL::TSDescriptorBase& descriptor, bool toAddedList);

    const uint8_t* GetDescriptorBytes() const { return rawDescriptors.empty() ? nullptr : rawDescriptors.data(); }
    uint32_t GetDescriptorBytesSize() const { return static_cast<uint32_t>(rawDescriptors.size()); }
    const uint8_t* GetExtraBytes() const { return extra.empty() ? nullptr : extra.data(); }
    uint32_t GetExtraBytesSize() const { return static_cast<uint32_t>(extra.size()); }

protected:
    void ClearAddedDescriptors() { addedDescriptors.Clear(); }

private:
    SPL::TSDescriptorsList descriptors;
    SPL::TSDescriptorsList addedDescriptors;
    std::vector<uint8_t> rawDescriptors;
    std::vector<uint8_t> extra;
};

}  // namespace SPL_TS
