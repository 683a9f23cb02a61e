#pragma once
// Byte spans whose copy behaviour is chosen at creation: an ExtMemBuf refers
// to someone else's memory, an IntMemBuf owns a private copy. Assigning one
// buffer to another is resolved by the pair of kinds through the buffers'
// strategy objects (EMMU for external, LMMU for internal memory).

#include <cstdint>
#include <memory>

class MemBuf;

class MMU {
public:
    explicit MMU(MemBuf* owner) : owner(owner) {}
    virtual ~MMU() = default;
    MMU(const MMU&) = delete;
    MMU& operator=(const MMU&) = delete;

    virtual void SetData(const uint8_t* data, uint32_t size) = 0;
    virtual void AssignFrom(MMU* source) = 0;
    virtual void CopyToExternal(MMU* target) = 0;
    virtual void CopyToInternal(MMU* target) = 0;

protected:
    MemBuf* owner;
};

// Strategy of an external buffer: it hands its reference to either kind.
class EMMU : public MMU {
public:
    using MMU::MMU;
    void SetData(const uint8_t* data, uint32_t size) override;
    void AssignFrom(MMU* source) override;
    void CopyToExternal(MMU* target) override;
    void CopyToInternal(MMU* target) override;
};

// Strategy of an internal buffer: its bytes are copied into internal buffers
// only, never lent to an external one (the copy dies with its owner).
class LMMU : public MMU {
public:
    using MMU::MMU;
    void SetData(const uint8_t* data, uint32_t size) override;
    void AssignFrom(MMU* source) override;
    void CopyToExternal(MMU* target) override;
    void CopyToInternal(MMU* target) override;
};

class MemBuf {
public:
    MemBuf() = default;
    virtual ~MemBuf() = default;
    MemBuf(const MemBuf&) = delete;
    MemBuf& operator=(const MemBuf&) = delete;

    // Copy true: an IntMemBuf with a private copy of the size bytes at data;
    // false: an ExtMemBuf referring to them.
    static std::unique_ptr<MemBuf> Create(const uint8_t* data, uint32_t size, bool copy);

    virtual void SetData(const uint8_t* data, uint32_t size);

    MemBuf& Assign(const MemBuf& source);
    bool IsInternal() const;

    const uint8_t* GetData() const { return data; }
    uint32_t GetSize() const { return size; }

protected:
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    MMU* mmu = nullptr;  // set by the kinds that have a strategy
};

class ExtMemBuf : public MemBuf {
public:
    ExtMemBuf(const uint8_t* data, uint32_t size);
    void SetData(const uint8_t* data, uint32_t size) override;

private:
    EMMU strategy{this};
};

class IntMemBuf : public MemBuf {
public:
    IntMemBuf(const uint8_t* data, uint32_t size);
    void SetData(const uint8_t* data, uint32_t size) override;

private:
    std::unique_ptr<uint8_t[]> copy;
    LMMU strategy{this};
};
