#pragma once
// The process's one logger. It is made on first use, by one thread even
// when several ask at once, and destroyed at process exit; asked for again
// after that (by code running later in the exit), it is made again and
// destroyed again at exit.

#include <cstdint>

#include "config/logging/Logging.h"

class LogOutput {
public:
    static Logging* Instance();
    // How many times the logger has been made in this process.
    static uint32_t CreationCount();

    virtual ~LogOutput();
    LogOutput(const LogOutput&) = delete;
    LogOutput& operator=(const LogOutput&) = delete;

private:
    LogOutput() = default;
    static void DestroyAtExit();

    Logging logging_;
};
