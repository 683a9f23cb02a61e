/*
 * Builds small parent/child graphs of streams on the stack and on the heap, releases one node and
 * checks which others were unlinked or destroyed. Release detaches a stream from its relations and
 * frees the heap-owned ones below it, while a stack object survives its own release. A destruction
 * counter or an order log handed to the streams makes the frees visible. The last tests check that
 * ownership claims do not outlive an allocation that never became an object.
 */
#include "parser/framework/BaseRelation.h"

#include "tests/parser/framework/FrameworkTestDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

namespace {

using FrameworkTest::RecordingStream;
using SPL::BaseRelation;

TEST(BaseRelationTest, OnlyObjectsFromTheLibraryAllocatorAreHeapOwned) {
    RecordingStream local;
    EXPECT_FALSE(local.IsHeapOwned());

    auto plain = std::make_unique<std::aligned_storage_t<sizeof(RecordingStream), alignof(RecordingStream)>>();
    // The leading :: picks the global placement form, so the class's own operator new does not run
    // and nothing is claimed, although the bytes lie on the heap.
    auto* placed = ::new (plain.get()) RecordingStream();
    EXPECT_FALSE(placed->IsHeapOwned());
    placed->~RecordingStream();

    auto* heap = new RecordingStream();
    EXPECT_TRUE(heap->IsHeapOwned());
    // Release deletes a heap-owned object, so no delete may follow.
    heap->Release();
}

TEST(BaseRelationTest, MemberStreamIsDetachedButNotFreed) {
    int destroyed = 0;
    RecordingStream root(&destroyed);
    auto* child = new RecordingStream(&destroyed);
    auto* grandchild = new RecordingStream(&destroyed);
    root.AddChild(child);
    child->AddChild(grandchild);

    root.Release();
    // Child and grandchild are counted; root is still alive here and is destroyed only at the end
    // of the scope.
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(root.GetChildren().empty());
    EXPECT_TRUE(root.GetParents().empty());
}

TEST(BaseRelationTest, ReleaseFreesTheTreeDeepestFirstInOrderOfAddition) {
    std::vector<int> order;
    auto make = [&order](int tag) {
        auto* stream = new RecordingStream();
        stream->TrackDestruction(&order, tag);
        return stream;
    };
    auto* root = make(0);
    auto* a = make(1);
    auto* b = make(2);
    auto* a1 = make(11);
    auto* a2 = make(12);
    auto* b1 = make(21);
    root->AddChild(a);
    root->AddChild(b);
    a->AddChild(a1);
    a->AddChild(a2);
    b->AddChild(b1);

    root->Release();
    // Children go before their parent and siblings in the order added: 11 and 12, then their
    // parent 1, then 21 before 2, and the root 0 last.
    EXPECT_EQ(order, (std::vector<int>{11, 12, 1, 21, 2, 0}));
}

TEST(BaseRelationTest, AddingTwiceLinksOnce) {
    RecordingStream parent;
    RecordingStream child;
    parent.AddChild(&child);
    parent.AddChild(&child);
    EXPECT_EQ(parent.GetChildren(), std::vector<BaseRelation*>{&child});
    EXPECT_EQ(child.GetParents(), std::vector<BaseRelation*>{&parent});
    parent.AddChild(nullptr);
    EXPECT_EQ(parent.GetChildren().size(), 1u);
    // Unlinks the two while both are alive, since child is destroyed before parent at the end of
    // the scope.
    parent.Release();
}

TEST(BaseRelationTest, RemoveChildLeavesTheChildsParentsAlone) {
    RecordingStream parent;
    RecordingStream child;
    parent.AddChild(&child);
    parent.RemoveChild(&child);
    parent.RemoveChild(&child);  // absent: nothing happens
    EXPECT_TRUE(parent.GetChildren().empty());
    // RemoveChild edits only the parent's list, so the back link is still there until child is
    // released.
    EXPECT_EQ(child.GetParents(), std::vector<BaseRelation*>{&parent});
    child.Release();
}

// Parents do not count references: the first release frees the child and also takes it out of the
// other parent's list, which would otherwise dangle.
TEST(BaseRelationTest, SharedChildIsFreedByTheFirstParentReleased) {
    int destroyed = 0;
    RecordingStream first;
    RecordingStream second;
    auto* shared = new RecordingStream(&destroyed);
    first.AddChild(shared);
    second.AddChild(shared);

    first.Release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(second.GetChildren().empty());
    second.Release();
    // Still 1, so the second release did not delete the child again.
    EXPECT_EQ(destroyed, 1);
}

TEST(BaseRelationTest, SecondReleaseOfAMemberTouchesNoFreedParent) {
    // A member stream adopted by a heap parent: the parent's release detaches
    // it; releasing the member again (as its owner's destructor does) must not
    // reach the freed parent. The address sanitizer sees any such access.
    RecordingStream member;
    auto* parent = new RecordingStream();
    parent->AddChild(&member);
    parent->Release();
    EXPECT_TRUE(member.GetParents().empty());
    member.Release();
    EXPECT_TRUE(member.GetParents().empty());
}

TEST(BaseRelationTest, ReleasingAChildUnlinksItFromEveryParent) {
    RecordingStream first;
    RecordingStream second;
    auto* child = new RecordingStream();
    first.AddChild(child);
    second.AddChild(child);
    child->Release();
    EXPECT_TRUE(first.GetChildren().empty());
    EXPECT_TRUE(second.GetChildren().empty());
}

TEST(BaseRelationTest, AllocationWithoutConstructionLeavesNoClaimBehind) {
    // Storage from the library allocator that is given back unconstructed
    // must not make a later object at the same address heap-owned.
    void* memory = BaseRelation::operator new(sizeof(RecordingStream));
    BaseRelation::operator delete(memory);
    // The allocator may or may not hand back the address just freed; several tries of the same
    // size make a reuse more likely.
    for (int i = 0; i < 8; ++i) {
        auto storage = std::make_unique<std::aligned_storage_t<sizeof(RecordingStream), alignof(RecordingStream)>>();
        auto* placed = ::new (storage.get()) RecordingStream();
        EXPECT_FALSE(placed->IsHeapOwned());
        placed->~RecordingStream();
    }
}

// The base is fully built when the body throws, so the language runs its destructor and then hands
// the storage back to operator delete.
struct ThrowingStream : RecordingStream {
    ThrowingStream() { throw std::bad_alloc(); }
};

TEST(BaseRelationTest, ConstructorFailureFreesTheAllocation) {
    EXPECT_THROW(new ThrowingStream(), std::bad_alloc);
    RecordingStream local;
    EXPECT_FALSE(local.IsHeapOwned());
}

}  // namespace
