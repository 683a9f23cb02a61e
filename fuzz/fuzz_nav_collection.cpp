// Drives the unit collection with inserts, queries and clears taken from the
// input and checks every answer (result and out position) against a plain
// sorted-vector model of the walks. Replacements and clears run under ASan,
// which catches a unit deleted twice or leaked.
#include "analysis/NavCollection.h"
#include "tests/analysis/NavCollectionModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

using NavCollectionModel::IndexOf;
using NavCollectionModel::IteratorAt;

// Marks a unit without a time. Timestamps made below reach at most 63000, so the two cannot be
// confused.
constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
constexpr uint32_t kKinds[] = {1, 2, 3, 5, 6, 7, 9, 13, 17, 19, 21, 26};

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool Empty() const { return at >= size; }
    // Past the end this yields 0, so an operation cut short by the end of the input still runs,
    // with zeros for its missing bytes.
    uint8_t Next() { return at < size ? data[at++] : 0; }
};

// Clears on destruction, so units still held when the input runs out do not show up as leaks.
struct OwnedCollection : DMX::NavCollection {
    ~OwnedCollection() override { Clear(); }
};

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// The model knows only indexes, so the iterator is turned into one before the comparison.
void CheckQuery(int result, DMX::NavCollection& c, DMX::NavCollection::iterator out, int expected, size_t expectedOut) {
    Check(result == expected);
    Check(IndexOf(c, out) == expectedOut);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    OwnedCollection c;
    NavCollectionModel::Model m;
    while (!in.Empty()) {
        const uint8_t op = in.Next();
        const uint8_t a = in.Next();
        const uint8_t b = in.Next();
        // The start may also be the end position: with 3 units, a = 7 gives 7 % 4 = 3, one past
        // the last unit.
        const size_t from = m.End() == 0 ? 0 : a % (m.End() + 1);
        const bool skip = (b & 0x80) != 0;
        const uint32_t kind = kKinds[b % (sizeof(kKinds) / sizeof(kKinds[0]))];
        size_t expected = 0;
        DMX::NavCollection::iterator out;
        switch (op % 12) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const int64_t position = a % 64;
            // Kind 2 is stored as 5, so no unit is built with kind 2 while queries can still ask
            // for it.
            const uint32_t unitKind = kind == 2 ? 5 : kind;
            const int64_t timestamp = (b & 0x40) != 0 ? position * 1000 : kNone;
            const uint8_t flag = (b & 0x20) != 0 ? 1 : 0;
            // The small range of positions makes repeats likely, which is what exercises
            // replacement. The unit is handed over and not deleted here; the model gets plain
            // values instead.
            c.Insert(position, new DMX::NavCollectionUnit(position, unitKind, timestamp), flag);
            m.Insert(position, unitKind, flag, timestamp);
            break;
        }
        case 4: {
            const int r = c.FindNext(IteratorAt(c, from), out, kind, skip);
            CheckQuery(r, c, out, m.Forward(from, expected, kind, skip), expected);
            break;
        }
        case 5: {
            const int r = c.FindPrev(IteratorAt(c, from), out, kind, skip);
            CheckQuery(r, c, out, m.FindPrev(from, expected, kind, skip), expected);
            break;
        }
        case 6: {
            const int r = c.Next(IteratorAt(c, from), out, skip);
            // Kind 0 is not in kKinds; with it the model's kind search doubles as the walk that
            // takes no kind.
            CheckQuery(r, c, out, m.Forward(from, expected, 0, skip), expected);
            break;
        }
        case 7: {
            const int r = c.Prev(IteratorAt(c, from), out, skip);
            CheckQuery(r, c, out, m.Prev(from, expected, skip), expected);
            break;
        }
        case 8: {
            const int r = c.NextTimed(IteratorAt(c, from), out, skip);
            CheckQuery(r, c, out, m.NextTimed(from, expected, skip), expected);
            break;
        }
        case 9: {
            const int r = c.PrevTimed(IteratorAt(c, from), out, skip);
            CheckQuery(r, c, out, m.PrevTimed(from, expected, skip), expected);
            break;
        }
        case 10: {
            const size_t to = from + b % 8;
            Check(c.IsContiguous(IteratorAt(c, from), IteratorAt(c, to)) == m.IsContiguous(from, to));
            uint8_t flag = 0;
            uint8_t expectedFlag = 0;
            // Targets run from -3 to 66 while units sit at 0 to 63, so bounds before the first and
            // after the last possible unit are tried too.
            c.UpperBound(out, static_cast<int64_t>(a % 70) - 3, flag);
            Check(IndexOf(c, out) == m.UpperBound(static_cast<int64_t>(a % 70) - 3, expectedFlag));
            Check(flag == expectedFlag);
            break;
        }
        default:
            if (a == 0xFF) {
                c.Clear();
                m.units.clear();
            }
            break;
        }
        // Checked after every operation, so a repeated position that grew only one side is caught
        // at once.
        Check(c.size() == m.End());
    }
    return 0;
}
