// Drives the bit reader with operations taken from the input and checks it
// against a plain bit-by-bit model: the values read, the bits left and the
// overrun flag must agree, and no read may leave the buffer. With emulation
// removal on, the model reads the payload with its prevention bytes dropped,
// padded with zeros to the buffer's size (bits left count the buffer's bytes).
#include "parser/framework/BitstreamReader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Model {
    const uint8_t* data;
    int64_t left;  // bits not yet read
    int64_t pos = 0;
    bool overrun = false;

    uint32_t Peek(uint32_t n) {
        if (n > 32 || left - n < 0) {
            overrun = true;
            return 1;
        }
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const int64_t b = pos + i;
            v = (v << 1) | ((data[b / 8] >> (7 - b % 8)) & 1u);
        }
        return v;
    }
    void Skip(uint32_t n) {
        left -= n;
        if (left < 0) {
            left = 0;
            overrun = true;
        }
        if (!overrun) {
            pos += n;
        }
    }
};

// The bytes with every 03 that follows two zero bytes dropped (a dropped 03
// ends the zero run), padded with zeros to the same size.
std::vector<uint8_t> WithoutPreventionBytes(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        if (zeros >= 2 && data[i] == 0x03) {
            zeros = 0;
            continue;
        }
        out.push_back(data[i]);
        zeros = data[i] == 0 ? zeros + 1 : 0;
    }
    out.resize(size, 0);
    return out;
}

void Check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 2) {
        return 0;
    }
    // Byte 0: emulation removal and how many operation bytes follow; the rest is the buffer.
    const bool removeEmulation = input[0] & 0x80;
    const size_t opCount = std::min<size_t>(input[0] & 0x7F, size - 1);
    const uint8_t* ops = input + 1;
    const size_t dataSize = size - 1 - opCount;
    // An exact heap copy, so that any read past its end is reported.
    std::unique_ptr<uint8_t[]> data(new uint8_t[dataSize == 0 ? 1 : dataSize]);
    if (dataSize != 0) {
        std::memcpy(data.get(), ops + opCount, dataSize);
    }

    SPL::BitstreamReader reader(removeEmulation);
    reader.Init(dataSize == 0 ? nullptr : data.get(), static_cast<int32_t>(dataSize));
    const std::vector<uint8_t> payload = removeEmulation ? WithoutPreventionBytes(data.get(), dataSize)
                                                         : std::vector<uint8_t>(data.get(), data.get() + dataSize);
    Model model{payload.data(), static_cast<int64_t>(dataSize) * 8};
    const int64_t totalBits = model.left;

    for (size_t i = 0; i < opCount; ++i) {
        const uint32_t n = (ops[i] >> 3) + 1u;  // 1..32
        // Once overrun, the position is frozen while bits left still count down,
        // so only the flag and the count are compared from then on.
        const bool exact = !model.overrun;
        switch (ops[i] & 7u) {
            case 0: {
                const uint32_t v = reader.ReadBits(n);
                const uint32_t m = model.Peek(n);
                model.Skip(n);
                Check(!exact || v == m);
                Check(n == 32 || v < (1u << n));
                break;
            }
            case 1: {
                const uint32_t v = reader.PeekBits(n);
                Check(!exact || v == model.Peek(n));
                break;
            }
            case 2:
                reader.SkipBits(n);
                model.Skip(n);
                break;
            case 3:
                reader.SkipBits(n * 8);
                model.Skip(n * 8);
                break;
            case 4:
                reader.ReadUE();
                break;
            case 5:
                reader.ReadSE();
                break;
            case 6:
                Check(reader.ReadBit() <= 1);
                model.Peek(1);
                model.Skip(1);
                break;
            default:
                Check(reader.GetFetchedSize() <= 4u * static_cast<uint64_t>(dataSize));
                break;
        }
        Check(reader.GetBitsLeft() >= 0);
        if ((ops[i] & 7u) == 4 || (ops[i] & 7u) == 5) {
            // Golomb codes move by their own length: resynchronise the model.
            model.left = reader.GetBitsLeft();
            model.pos = totalBits - model.left;
            model.overrun = reader.IsOverrun();
        }
        Check(reader.GetBitsLeft() == model.left);
        Check(reader.IsOverrun() == model.overrun);
    }
    return 0;
}
