/*
 * Walks a filter's pins and a pin's media types by an integer position, guarded by a version
 * number taken from the source. In both enumerators Next runs CheckNext, fetches, and reports
 * through FinishNext, while Clone goes through the shared CloneAt. A stored version that differs
 * from the source's means the position may no longer fit the list; Reset takes the current version
 * and starts again at zero.
 */
#include "platform/dshow/CEnumPins.h"

#include <new>

#include "platform/dshow/CBaseFilter.h"
#include "platform/dshow/CBasePin.h"

namespace {

// What every Next checks before it fetches: *fetched is cleared, a null
// array, several items without a count and a changed source are refused.
// S_OK lets the fetch go on.
HRESULT CheckNext(const void* items, ULONG count, ULONG* fetched, bool outOfSync) {
    if (fetched != nullptr) {
        *fetched = 0;
    }
    if (items == nullptr) {
        return E_POINTER;
    }
    // For a single item the result code alone tells whether it came. For several, S_FALSE would
    // not say how many slots were filled, so the count is required.
    if (count > 1 && fetched == nullptr) {
        return E_INVALIDARG;
    }
    if (outOfSync) {
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    return S_OK;
}

// Reports what Next got: S_FALSE when fewer came than were asked for.
HRESULT FinishNext(ULONG got, ULONG count, ULONG* fetched) {
    if (fetched != nullptr) {
        *fetched = got;
    }
    // A request for zero items counts as met and gives S_OK.
    return got == count ? S_OK : S_FALSE;
}

// A new enumerator over source at the position of original, handed out as
// Interface; refused once the source changed under original.
template <class Enumerator, class Interface, class Source>
HRESULT CloneAt(const Enumerator& original, Source* source, bool outOfSync, Interface** copy) {
    if (copy == nullptr) {
        return E_POINTER;
    }
    *copy = nullptr;
    if (outOfSync) {
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    // The nothrow form returns null when memory runs out, so the failure leaves as an HRESULT and
    // no exception crosses the COM call.
    auto* clone = new (std::nothrow) Enumerator(source, &original);
    if (clone == nullptr) {
        return E_OUTOFMEMORY;
    }
    return GetInterface(static_cast<Interface*>(clone), reinterpret_cast<void**>(copy));
}

}  // namespace

// A clone takes the version along with the position, so it goes out of sync at the same change as
// its original. Without other, it starts at zero with the filter's current version.
CEnumPins::CEnumPins(CBaseFilter* filter, const CEnumPins* other)
    : CUnknown("CEnumPins", nullptr),
      filter_(filter),
      position_(other != nullptr ? other->position_ : 0),
      version_(other != nullptr ? other->version_ : filter->GetPinVersion()) {
    // The reference keeps the filter alive as long as the enumerator, whose methods use filter_
    // without a null check.
    filter_->AddRef();
}

CEnumPins::~CEnumPins() { filter_->Release(); }

HRESULT STDMETHODCALLTYPE CEnumPins::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IEnumPins)) {
        return GetInterface(static_cast<IEnumPins*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

// Only a difference matters, not which number is larger.
bool CEnumPins::OutOfSync() const { return version_ != filter_->GetPinVersion(); }

HRESULT STDMETHODCALLTYPE CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
    const HRESULT checked = CheckNext(pins, count, fetched, OutOfSync());
    if (checked != S_OK) {
        return checked;
    }
    ULONG got = 0;
    while (got < count && position_ < filter_->GetPinCount()) {
        CBasePin* pin = filter_->GetPin(position_++);
        // The position has already moved on, so a null pin is passed over without using a slot.
        // With three pins of which the second is null, Next(3) from the start stores two and
        // returns S_FALSE.
        if (pin == nullptr) {
            continue;
        }
        pins[got] = pin;
        // Each stored pin carries a reference that the caller has to release.
        pin->AddRef();
        ++got;
    }
    return FinishNext(got, count, fetched);
}

HRESULT STDMETHODCALLTYPE CEnumPins::Skip(ULONG count) {
    if (OutOfSync()) {
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    const int left = filter_->GetPinCount() - position_;
    // With 3 pins at position 1, left is 2: Skip(2) moves to 3 and returns S_OK, while Skip(3)
    // stops at 3 and returns S_FALSE. A negative left is raised to 0 because the cast would turn
    // it into a huge ULONG.
    if (count > static_cast<ULONG>(left < 0 ? 0 : left)) {
        position_ = filter_->GetPinCount();
        return S_FALSE;
    }
    position_ += static_cast<int>(count);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Reset() {
    version_ = filter_->GetPinVersion();
    position_ = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Clone(IEnumPins** copy) {
    return CloneAt(*this, filter_, OutOfSync(), copy);
}

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* other)
    : CUnknown("CEnumMediaTypes", nullptr),
      pin_(pin),
      position_(other != nullptr ? other->position_ : 0),
      version_(other != nullptr ? other->version_ : pin->GetMediaTypeVersion()) {
    pin_->AddRef();
}

CEnumMediaTypes::~CEnumMediaTypes() { pin_->Release(); }

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IEnumMediaTypes)) {
        return GetInterface(static_cast<IEnumMediaTypes*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

bool CEnumMediaTypes::OutOfSync() const { return version_ != pin_->GetMediaTypeVersion(); }

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
    const HRESULT checked = CheckNext(types, count, fetched, OutOfSync());
    if (checked != S_OK) {
        return checked;
    }
    ULONG got = 0;
    while (got < count) {
        CMediaType type;
        // No count of types is asked for; the list ends at the first answer other than S_OK.
        // Testing with FAILED would miss success codes such as VFW_S_NO_MORE_ITEMS.
        if (pin_->GetMediaType(position_, &type) != S_OK) {
            break;
        }
        ++position_;
        AM_MEDIA_TYPE* copy = CreateMediaType(&type);
        if (copy == nullptr) {
            break;
        }
        types[got++] = copy;
    }
    return FinishNext(got, count, fetched);
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Skip(ULONG count) {
    // Returning early also keeps the probe below from asking for index -1 when the position is 0.
    if (count == 0) {
        return S_OK;
    }
    if (OutOfSync()) {
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    position_ += static_cast<int>(count);
    CMediaType last;
    // Asking for the last skipped type shows whether the list reaches that far. From position 1,
    // Skip(2) moves to 3 and asks for index 2; if that type exists, the skip was complete.
    return pin_->GetMediaType(position_ - 1, &last) == S_OK ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Reset() {
    version_ = pin_->GetMediaTypeVersion();
    position_ = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Clone(IEnumMediaTypes** copy) {
    return CloneAt(*this, pin_, OutOfSync(), copy);
}
