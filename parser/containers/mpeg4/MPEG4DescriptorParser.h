#pragma once
// Walks a run of MPEG-4 systems descriptors and reports each one it knows
// (initial object, object, ES, SL and decoder configuration descriptors)
// through a virtual callback; the others are skipped by their size. The
// descriptors that contain further descriptors derive from it and collect
// what their own walk reports.

#include <cstdint>

namespace SPL_MPEG4 {

class MPEG4DescriptorIOD;
class MPEG4DescriptorOD;
class MPEG4DescriptorES;
class MPEG4DescriptorSLConfig;
class MPEG4DescriptorDecoderConfig;

class MPEG4DescriptorParser {
public:
    // Descriptors nested deeper than this are skipped unread. Real streams
    // nest three deep (ES descriptor, decoder configuration, decoder-specific
    // information); the limit keeps hostile nesting off the stack.
    static constexpr uint32_t kMaxNesting = 8;

    MPEG4DescriptorParser() = default;
    MPEG4DescriptorParser(const MPEG4DescriptorParser&) = default;
    MPEG4DescriptorParser& operator=(const MPEG4DescriptorParser&) = default;
    virtual ~MPEG4DescriptorParser() = default;

    // Each known descriptor the walk reads; the object is a local of the
    // walk, so a callback keeps a copy of what it wants.
    virtual void OnIOD(const MPEG4DescriptorIOD& /*iod*/) {}
    virtual void OnObjectDescriptor(const MPEG4DescriptorOD& /*od*/) {}
    virtual void OnESDescriptor(const MPEG4DescriptorES& /*es*/) {}
    virtual void OnSLConfig(const MPEG4DescriptorSLConfig& /*config*/) {}
    virtual void OnDecoderConfig(const MPEG4DescriptorDecoderConfig& /*config*/) {}

    // Walks the descriptors in size bytes and calls this object's callbacks.
    // A descriptor whose size runs past the end is read within the bytes
    // there are, and ends the walk; a last lone byte is ignored.
    void Parse(const uint8_t* data, uint32_t size);

protected:
    // The same walk over descriptors nested depth levels deep; nothing is
    // read beyond kMaxNesting.
    void Walk(const uint8_t* data, uint32_t size, uint32_t depth);

private:
    // Parses the descriptor at data with the class its tag names and calls
    // its callback. False when the tag is unknown or the descriptor does not
    // parse; consumed then holds the claimed size when the parse got that far.
    bool ParseOne(const uint8_t* data, uint32_t size, uint32_t depth, uint32_t& consumed);
};

}  // namespace SPL_MPEG4
