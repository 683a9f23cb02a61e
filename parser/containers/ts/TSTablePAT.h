#pragma once
// Program association table: the programs of a transport stream and the PID
// of each program's map. Only a section with a good CRC_32 is valid.

#include <cstdint>
#include <vector>

#include "parser/containers/ts/TSTable.h"

namespace SPL_TS {

class TSTablePAT : public TSTable {
public:
    static constexpr uint8_t kTableId = 0x00;

    struct Program {
        uint16_t programNumber;  // 0: the PID is the network PID
        uint16_t pid;
    };

    TSTablePAT() = default;
    TSTablePAT(const TSTablePAT&) = default;
    TSTablePAT& operator=(const TSTablePAT&) = default;
    ~TSTablePAT() override = default;

    void Assign(const TSTablePAT& other) { *this = other; }

    // A complete section of size bytes. Fails on a wrong table_id, no
    // program, a section longer than size or a bad CRC_32 (the programs read
    // stay, valid does not).
    bool ParseSection(const uint8_t* section, uint32_t size) override;

    const std::vector<Program>& GetPrograms() const { return programs; }
    uint16_t GetTransportStreamId() const { return GetTableIdExtension(); }

private:
    std::vector<Program> programs;
};

}  // namespace SPL_TS
