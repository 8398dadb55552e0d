#pragma once

#include "product/violin/Bank.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quarnorvel
{

/** Opens a file whose path is UTF-8 text; null when it cannot be opened. */
std::FILE* openFileUtf8(const char* utf8Path, const char* mode);

/** Waits until a steady-clock deadline that many milliseconds ahead,
    sleeping in whole-millisecond steps. */
void sleepMilliseconds(int milliseconds);

/** The background loader of one node: polls the requested instrument every
    15 ms, reads its bank file on its own thread and publishes the new bank
    to the audio thread.

    The audio thread takes the bank with acquireBank(): two atomic loads and
    a store, no lock (a shared-pointer copy would take the standard
    library's global lock). It announces the bank it reads, and a replaced
    bank is freed only once the audio thread has moved on from it, always
    on the loader thread (or by stop() and the destructor), never in a
    block. The previous bank is kept at least 300 ms after a swap. */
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

    /** A state together with the instrument of the last finished attempt
        (-1 before the first) and the lowest and highest note of the bank
        published then (55 and 100 before any, within 0..127); all from one
        moment. */
    struct Status
    {
        int state = NotFound;
        int instrument = -1;
        int lowestNote = 55;
        int highestNote = 100;
    };

    /** Told the status on the loader thread after each change and at each
        poll, so that a display follows it while no audio block runs. */
    using StatusListener = void (*)(void* context, Status status);

    BankLoader() = default;
    ~BankLoader();

    BankLoader(const BankLoader&) = delete;
    BankLoader& operator=(const BankLoader&) = delete;

    /** (Re)starts the loader thread for a folder and a table of count stems
        (kept by reference; it must outlive the loader; at most 32766 are
        used). Returns false when the thread cannot be created; the state is
        then Error and start may be called again. */
    bool start(const std::string& folderUtf8, const char* const* stemTable, int stemCount);

    /** The listener of the next start (null for none); set while the loader
        is stopped. A start that fails tells it on the calling thread. */
    void setStatusListener(StatusListener newListener, void* context) noexcept;

    StatusListener getStatusListener() const noexcept { return listener; }
    void* getStatusListenerContext() const noexcept { return listenerContext; }

    /** Asks the thread to end and joins it; the thread wakes at once from
        its poll or the hold-off after a swap, and a read in progress is
        abandoned at its next recording. */
    void stop() noexcept;

    bool isRunning() const noexcept { return thread.joinable(); }

    /** For offline rendering: waits, sleeping in 1 ms steps, until the
        thread has answered the requested instrument (published its bank, or
        found the file missing or invalid), at most timeoutMs. Returns at
        once, true, when the thread would answer nothing (not running, or an
        index outside the table); false when the time ran out. */
    bool waitForRequest(int timeoutMs) noexcept;

    /** The audio thread's bank for its next block, or null: lock-free. The
        bank stays valid until the next call (one reader per loader). */
    const Bank* acquireBank() noexcept;

    /** The published bank, for any thread but the audio thread (it takes a
        lock); the reference keeps the bank alive. */
    std::shared_ptr<const Bank> getCurrentBank() const;

    /** Replaced banks that still wait to be freed. */
    int getNumRetiredBanks() const;

    Status getStatus() const noexcept { return unpack(status.load()); }
    int getState() const noexcept { return getStatus().state; }
    int getLoadedIndex() const noexcept { return getStatus().instrument; }
    int getRequestedIndex() const noexcept { return requestedIndex.load(); }
    void setRequestedIndex(int index) noexcept { requestedIndex.store(index); }

    const std::string& getFolder() const noexcept { return folder; }

    /** The thread body. */
    void run();

private:
    /** One load attempt of stem r; publishes on success. */
    void load(int r);

    /** Bits 0-1 the state, 2-8 the lowest note, 9-15 the highest, from 16 the
        instrument + 1. */
    static constexpr int pack(Status s) noexcept
    {
        return ((s.instrument + 1) << 16) | (clampNote(s.highestNote) << 9) | (clampNote(s.lowestNote) << 2) |
               (s.state & 3);
    }

    static constexpr int clampNote(int n) noexcept { return n < 0 ? 0 : (n > 127 ? 127 : n); }

    static Status unpack(int packed) noexcept
    {
        return {packed & 3, (packed >> 16) - 1, (packed >> 2) & 127, (packed >> 9) & 127};
    }

    /** Stores the status and tells the listener. */
    void setStatus(int newState, int instrument) noexcept;
    void tellListener() noexcept;

    /** Waits up to the time, or until a stop is asked for; false then. */
    bool waitUnlessStopped(int milliseconds);

    /** Frees the replaced banks the audio thread no longer reads. */
    void freeRetiredBanks();

    /** Frees every bank; no reader may run. */
    void freeAllBanks() noexcept;

    // owned here, guarded by ownerLock, which the audio thread never takes
    mutable std::mutex ownerLock;
    std::shared_ptr<const Bank> currentBank;
    std::vector<std::shared_ptr<const Bank>> retiredBanks;

    // what the audio thread sees: the published bank, and the one it reads
    std::atomic<const Bank*> publishedBank{nullptr};
    std::atomic<const Bank*> bankInUse{nullptr};
    // the state, the loaded index (the instrument of the last finished
    // attempt) and the published bank's range, in one word (pack())
    std::atomic<int> status{pack({})};
    // the range of the published bank, for the status; the loader thread's
    // (and start()'s while it is stopped)
    int publishedLowest = 55;
    int publishedHighest = 100;
    std::atomic<int> requestedIndex{0};
    // the instrument of the last finished attempt, answered before the
    // hold-off; -1 from the start and while an attempt runs
    std::atomic<int> answeredIndex{-1};
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    std::mutex wakeLock; // a leaf: only the wait and the stop take it
    std::condition_variable wake;
    std::thread thread;
    StatusListener listener = nullptr;
    void* listenerContext = nullptr;
    std::string folder;
    const char* const* stems = nullptr;
    int count = 0;
};

} // namespace quarnorvel
