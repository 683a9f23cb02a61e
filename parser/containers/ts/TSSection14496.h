#pragma once
// An ISO/IEC 14496 section (table_id 0x05) of an MPEG-4 systems stream in a
// transport stream: an SL packet header, then an object-descriptor command.
// Every object descriptor an update carries is kept, so that the transport
// stream can look its ES descriptors up by ES_ID.

#include <cstdint>
#include <memory>
#include <vector>

#include "parser/containers/mpeg4/MPEG4DescriptorOD.h"
#include "parser/containers/mpeg4/MPEG4DescriptorParser.h"
#include "parser/containers/ts/TSTable.h"

namespace SPL_MPEG4 {
class MPEG4DescriptorSLConfig;
}

namespace SPL_TS {

class TSSection14496 : public TSTable, public SPL_MPEG4::MPEG4DescriptorParser {
public:
    static constexpr uint8_t kTableId = 0x05;
    static constexpr uint8_t kObjectDescriptorUpdateTag = 0x01;

    TSSection14496() = default;
    // Deep: the copy owns copies of the object descriptors.
    TSSection14496(const TSSection14496& other);
    TSSection14496& operator=(const TSSection14496& other);
    ~TSSection14496() override = default;

    // Section accumulation is the table's.
    using TSTable::Parse;

    // A complete section of size bytes, its SL packet header read under
    // config. The header and the command are read within the bytes before
    // the CRC_32 (which is not checked). False, with nothing stored, for
    // another table_id or when they do not fit; true also when the command
    // is no object-descriptor update.
    virtual bool OnSection(const uint8_t* section, uint32_t size, const SPL_MPEG4::MPEG4DescriptorSLConfig& config);

    // A stored object descriptor with the same ObjectDescriptorID takes the
    // new contents; else a copy is appended.
    void OnObjectDescriptor(const SPL_MPEG4::MPEG4DescriptorOD& od) override;

    // The first ES descriptor with this ES_ID, searching the object
    // descriptors in the order they first arrived; null when none.
    const SPL_MPEG4::MPEG4DescriptorES* FindESDescriptor(uint16_t esId) const;

    uint32_t GetObjectDescriptorCount() const { return static_cast<uint32_t>(objectDescriptors.size()); }
    const SPL_MPEG4::MPEG4DescriptorOD& GetObjectDescriptor(uint32_t index) const {
        return *objectDescriptors[index];
    }

private:
    void CopyObjectDescriptors(const TSSection14496& other);

    std::vector<std::unique_ptr<SPL_MPEG4::MPEG4DescriptorOD>> objectDescriptors;
};

}  // namespace SPL_TS
