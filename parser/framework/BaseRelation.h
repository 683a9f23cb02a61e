#pragma once
// A node of the parent/child graph of stream objects. Releasing a node
// releases its subtree depth-first and unlinks it from its parents; only a
// node allocated through BaseRelation::operator new frees itself, so a stream
// that is a member of another object is detached but stays alive.
//
// BaseRelation must be the first base of every class derived from it: the
// allocation is recognised by the object's own address.

#include <cstddef>
#include <vector>

namespace SPL {

class BaseRelation {
public:
    BaseRelation();
    virtual ~BaseRelation();
    BaseRelation(const BaseRelation&) = delete;
    BaseRelation& operator=(const BaseRelation&) = delete;

    // Allocates with the global allocator and records the address so that the
    // constructor knows the object is heap-owned. Throws std::bad_alloc.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory) noexcept;

    // Releases every child (first added first), unlinks this node from its
    // parents and frees it when heap-owned. A second call finds nothing left
    // to unlink.
    virtual void Release();
    // Removes the first link to child; child's own parents list is unchanged.
    virtual void RemoveChild(BaseRelation* child);
    // Links child once and tells it its new parent.
    virtual void AddChild(BaseRelation* child);
    // Called by AddChild only.
    virtual void AddParent(BaseRelation* parent);

    bool IsHeapOwned() const { return heapOwned_; }
    const std::vector<BaseRelation*>& GetChildren() const { return children_; }
    const std::vector<BaseRelation*>& GetParents() const { return parents_; }

private:
    std::vector<BaseRelation*> children_;
    std::vector<BaseRelation*> parents_;
    bool heapOwned_ = false;
};

}  // namespace SPL
