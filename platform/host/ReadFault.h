#pragma once
// A fault planned for the reads of a FileSourceFilter: a failure, a short
// read or a slow read, for the reads that touch a byte range.

#include <cstdint>
#include <limits>

#include "platform/dshow/Sdk.h"

namespace Host {

struct ReadFault {
    enum class Kind {
        Error,      // the read fails with `error` and delivers nothing
        ShortRead,  // the read delivers at most `bytes` bytes and reports S_FALSE
        Delay,      // the read waits `milliseconds` first; a flush cuts the wait short
    };

    Kind kind = Kind::Error;
    // The reads it hits are those that touch [fromByte, toByte).
    LONGLONG fromByte = 0;
    LONGLONG toByte = std::numeric_limits<LONGLONG>::max();
    // How many reads it hits; -1 for all of them.
    int count = -1;
    HRESULT error = E_FAIL;
    LONG bytes = 0;
    DWORD milliseconds = 0;

    static ReadFault Fail(LONGLONG from, HRESULT hr, int times = -1) {
        ReadFault fault;
        fault.kind = Kind::Error;
        fault.fromByte = from;
        fault.error = hr;
        fault.count = times;
        return fault;
    }
    static ReadFault Short(LONGLONG from, LONG deliver, int times = -1) {
        ReadFault fault;
        fault.kind = Kind::ShortRead;
        fault.fromByte = from;
        fault.bytes = deliver;
        fault.count = times;
        return fault;
    }
    static ReadFault Slow(DWORD wait, LONGLONG from = 0, int times = -1) {
        ReadFault fault;
        fault.kind = Kind::Delay;
        fault.fromByte = from;
        fault.milliseconds = wait;
        fault.count = times;
        return fault;
    }
};

}  // namespace Host
