#pragma once

#include "product/violin/Bank.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace quarnorvel
{

/** Opens a file whose path is UTF-8 text; null when it cannot be opened. */
std::FILE* openFileUtf8(const char* utf8Path, const char* mode);

/** Waits until a steady-clock deadline that many milliseconds ahead,
    sleeping in whole-millisecond steps. */
void sleepMilliseconds(int milliseconds);

/** The background loader of one node: polls the requested instrument every
    15 ms, reads its bank file on its own thread and publishes the new bank
    to the audio thread by an atomic shared-pointer store. The previous bank
    is kept for 300 ms after a swap so the audio thread's block can finish
    with it. */
class BankLoader
{
public:
    enum State
    {
        NotFound = 0, ///< the file is missing
        Loading = 1,
        Ready = 2,
        Error = 3 ///< the file is there but invalid or unreadable
    };

    BankLoader() = default;
    ~BankLoader();

    BankLoader(const BankLoader&) = delete;
    BankLoader& operator=(const BankLoader&) = delete;

    /** (Re)starts the loader thread for a folder and a table of count stems
        (kept by reference; it must outlive the loader). Returns false when
        the thread cannot be created; the state is then Error and start may
        be called again. */
    bool start(const std::string& folderUtf8, const char* const* stemTable, int stemCount);

    /** Asks the thread to end and joins it; a load in progress runs to its
        end, the hold-off after a swap ends early. */
    void stop() noexcept;

    bool isRunning() const noexcept { return thread.joinable(); }

    /** The bank to play; taken once per block by the audio thread. */
    std::shared_ptr<const Bank> getCurrentBank() const noexcept { return std::atomic_load(&currentBank); }

    int getState() const noexcept { return state.load(); }
    int getLoadedIndex() const noexcept { return loadedIndex.load(); }
    int getRequestedIndex() const noexcept { return requestedIndex.load(); }
    void setRequestedIndex(int index) noexcept { requestedIndex.store(index); }

    const std::string& getFolder() const noexcept { return folder; }

    /** The thread body. */
    void run();

private:
    /** One load attempt of stem r; publishes on success. */
    void load(int r);

    std::shared_ptr<const Bank> currentBank;
    std::atomic<int> state{NotFound};
    std::atomic<int> requestedIndex{0};
    std::atomic<int> loadedIndex{-1};
    std::atomic<bool> stopRequested{false};
    std::thread thread;
    std::string folder;
    const char* const* stems = nullptr;
    int count = 0;
};

} // namespace quarnorvel
