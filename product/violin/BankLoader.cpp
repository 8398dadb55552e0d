#include "product/violin/BankLoader.h"

#include "core/platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace quarnorvel
{

std::FILE* openFileUtf8(const char* utf8Path, const char* mode)
{
    return runa::Platform::openFileUtf8(utf8Path, mode);
}

void sleepMilliseconds(int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);

    while (Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

BankLoader::~BankLoader()
{
    stop();
    freeAllBanks();
}

const Bank* BankLoader::acquireBank() noexcept
{
    // Announce the bank, then check that it is still the published one: a
    // bank replaced in between may already be freed, so take the new one.
    // Sequentially consistent, so the loader either sees the announcement
    // or this check sees the replacement.
    const Bank* b = publishedBank.load();

    for (;;)
    {
        bankInUse.store(b);
        const Bank* now = publishedBank.load();

        if (now == b)
            return b;

        b = now;
    }
}

std::shared_ptr<const Bank> BankLoader::getCurrentBank() const
{
    const std::lock_guard<std::mutex> sl(ownerLock);
    return currentBank;
}

int BankLoader::getNumRetiredBanks() const
{
    const std::lock_guard<std::mutex> sl(ownerLock);
    return static_cast<int>(retiredBanks.size());
}

void BankLoader::freeRetiredBanks()
{
    std::vector<std::shared_ptr<const Bank>> unused;

    {
        const std::lock_guard<std::mutex> sl(ownerLock);

        if (retiredBanks.empty())
            return;

        // a retired bank is no longer published, so the reader cannot take it again
        const Bank* const inUse = bankInUse.load();

        for (auto it = retiredBanks.begin(); it != retiredBanks.end();)
        {
            if (it->get() == inUse)
            {
                ++it;
                continue;
            }

            unused.push_back(std::move(*it));
            it = retiredBanks.erase(it);
        }
    }

    // the samples are freed here, outside the lock
    unused.clear();
}

void BankLoader::freeAllBanks() noexcept
{
    publishedBank.store(nullptr);
    bankInUse.store(nullptr);

    const std::lock_guard<std::mutex> sl(ownerLock);
    retiredBanks.clear();
    currentBank.reset();
}

void BankLoader::setStatusListener(StatusListener newListener, void* context) noexcept
{
    listener = newListener;
    listenerContext = context;
}

void BankLoader::setStatus(int newState, int instrument) noexcept
{
    status.store(pack({newState, instrument, publishedLowest, publishedHighest}));
    tellListener();
}

void BankLoader::tellListener() noexcept
{
    if (listener != nullptr)
        listener(listenerContext, getStatus());
}

bool BankLoader::start(const std::string& folderUtf8, const char* const* stemTable, int stemCount)
{
    stop();
    stopRequested.store(false);

    folder = folderUtf8;
    stems = stemTable;
    count = stemTable != nullptr ? std::min(stemCount, 32766) : 0;
    answeredIndex.store(-1);
    status.store(pack({Loading, -1, publishedLowest, publishedHighest}));

    try
    {
        thread = std::thread([this] { run(); });
    }
    catch (...) // std::system_error, or std::bad_alloc for the thread's state
    {
        setStatus(Error, -1);
        return false;
    }

    running.store(true);
    return true;
}

void BankLoader::stop() noexcept
{
    if (!thread.joinable())
        return;

    running.store(false);

    {
        const std::lock_guard<std::mutex> sl(wakeLock);
        stopRequested.store(true);
    }

    wake.notify_all();

    if (thread.get_id() == std::this_thread::get_id())
    {
        // Called from the thread itself: it ends on its own after this pass.
        thread.detach();
        return;
    }

    try
    {
        thread.join();
    }
    catch (const std::system_error&)
    {
        thread.detach();
    }

    stopRequested.store(false);
}

bool BankLoader::waitForRequest(int timeoutMs) noexcept
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);

    for (;;)
    {
        const int r = requestedIndex.load();

        if (!running.load() || stopRequested.load() || r < 0 || r >= count || answeredIndex.load() == r)
            return true;

        if (Clock::now() >= deadline)
            return false;

        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool BankLoader::waitUnlessStopped(int milliseconds)
{
    std::unique_lock<std::mutex> sl(wakeLock);
    return !wake.wait_for(sl, std::chrono::milliseconds(milliseconds), [this] { return stopRequested.load(); });
}

void BankLoader::run()
{
    while (!stopRequested.load())
    {
        freeRetiredBanks();
        const int r = requestedIndex.load();

        if (r == getLoadedIndex() || r < 0 || r >= count)
        {
            // again at every poll: a display that missed a change (a new
            // one, a busy one) catches up
            tellListener();
            waitUnlessStopped(15);

            continue;
        }

        try
        {
            load(r);
        }
        catch (...)
        {
            // Out of memory or a failure of the file layer: the previous
            // bank keeps playing.
            setStatus(Error, r);
        }

        answeredIndex.store(r);
    }
}

void BankLoader::load(int r)
{
    answeredIndex.store(-1);
    setStatus(Loading, getLoadedIndex());

    const std::string path = folder + "/" + stems[r] + ".qob";
    auto bank = std::make_shared<Bank>();

    if (bank->read(path, &stopRequested))
    {
        std::shared_ptr<const Bank> published = bank;

        {
            // room first, so that publishing cannot fail half way
            const std::lock_guard<std::mutex> sl(ownerLock);
            retiredBanks.reserve(retiredBanks.size() + 1);

            if (currentBank != nullptr)
                retiredBanks.push_back(std::move(currentBank));

            currentBank = published;
        }

        publishedBank.store(published.get());
        publishedLowest = bank->lowestNote;
        publishedHighest = bank->highestNote;
        setStatus(Ready, r);
        answeredIndex.store(r);

        waitUnlessStopped(300);

        freeRetiredBanks();
        return;
    }

    // a read abandoned for a stop says nothing about the file
    if (stopRequested.load())
    {
        setStatus(Loading, r);
        return;
    }

    if (std::FILE* f = openFileUtf8(path.c_str(), "rb"))
    {
        std::fclose(f);
        setStatus(Error, r);
    }
    else
    {
        setStatus(NotFound, r);
    }
}

} // namespace quarnorvel
