#pragma once
// Base of every parsed-header record. Each header class adds its own virtual
// Parse, which starts with Reset and marks the record valid only when the
// whole header was read and checked.

namespace SPL {

class BaseHeader {
public:
    virtual ~BaseHeader() = default;
    // Marks the record empty.
    virtual void Reset() = 0;
    virtual bool IsValid() const = 0;

protected:
    BaseHeader() = default;
    BaseHeader(const BaseHeader&) = default;
    BaseHeader& operator=(const BaseHeader&) = default;
};

class BaseHeaderSimple : public BaseHeader {
public:
    BaseHeaderSimple() = default;
    BaseHeaderSimple(const BaseHeaderSimple&) = default;
    BaseHeaderSimple& operator=(const BaseHeaderSimple&) = default;

    void Reset() override { valid_ = false; }
    bool IsValid() const override { return valid_; }

protected:
    // For a header class's Parse, once the header has been read and checked.
    void SetValid(bool valid) { valid_ = valid; }

private:
    bool valid_ = false;
};

}  // namespace SPL
