#pragma once
// Base of every format detector: a detected flag and an owned copy of the
// bytes that the detection found (a sequence header, a first frame, ...).
// Each format adds its Detect operation, reference headers and resume position.

#include <cstdint>
#include <memory>

namespace SPL {

class BaseStreamDetector {
public:
    BaseStreamDetector() = default;
    // A copy owns its own data and is detected only when the source is.
    BaseStreamDetector(const BaseStreamDetector& other);
    BaseStreamDetector& operator=(const BaseStreamDetector& other);
    virtual ~BaseStreamDetector() = default;

    virtual bool IsDetected() const { return detected; }
    // Frees the data copy and clears the detected flag.
    virtual void Reset();
    // Replaces the copy with size bytes from data (size 0: no copy; null data:
    // a zeroed block of that size). Leaves the flag alone;
    // a failed allocation leaves no copy.
    virtual void SetData(const uint8_t* data, uint32_t size);

    void FreeData();
    // Nothing when other is this; else drops the own copy, and when other is
    // detected takes a copy of its data. The flag follows other's IsDetected.
    void Assign(const BaseStreamDetector& other);

    void SetDetected(bool value) { detected = value; }
    const uint8_t* GetData() const { return data.get(); }
    uint32_t GetDataSize() const { return dataSize; }

private:
    void StoreCopy(const uint8_t* source, uint32_t size);

    std::unique_ptr<uint8_t[]> data;
    uint32_t dataSize = 0;
    bool detected = false;
};

}  // namespace SPL
