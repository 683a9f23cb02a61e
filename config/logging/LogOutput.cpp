/*
 * Builds the logger in static storage under double-checked locking and destroys it from an exit
 * handler. Once the logger exists, callers read the published pointer without the lock; creation
 * and the exit handler take it. The destructor clears the pointer, which lets a later call build a
 * new object in the same storage.
 */
#include "config/logging/LogOutput.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

alignas(LogOutput) unsigned char gStorage[sizeof(LogOutput)];
std::atomic<LogOutput*> gInstance{nullptr};
bool gDestroyed = false;
std::atomic<uint32_t> gCreations{0};

// Never destroyed, so it still works for code that runs late in the exit.
std::mutex& CreationLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

}  // namespace

Logging* LogOutput::Instance() {
    LogOutput* instance = gInstance.load(std::memory_order_acquire);
    if (instance == nullptr) {
        std::lock_guard<std::mutex> guard(CreationLock());
        instance = gInstance.load(std::memory_order_relaxed);
        if (instance == nullptr) {
            instance = new (gStorage) LogOutput;
            gCreations.fetch_add(1, std::memory_order_relaxed);
            std::atexit(&LogOutput::DestroyAtExit);
            gDestroyed = false;
            // Published last, with release order, so a thread that sees the pointer sees the
            // finished object too.
            gInstance.store(instance, std::memory_order_release);
        }
    }
    return &instance->logging_;
}

uint32_t LogOutput::CreationCount() { return gCreations.load(std::memory_order_relaxed); }

LogOutput::~LogOutput() {
    gInstance.store(nullptr, std::memory_order_release);
    gDestroyed = true;
}

void LogOutput::DestroyAtExit() {
    std::lock_guard<std::mutex> guard(CreationLock());
    LogOutput* instance = gInstance.load(std::memory_order_relaxed);
    if (instance != nullptr) instance->~LogOutput();
}
