#include "product/violin/BankLoader.h"

#include "core/platform/Platform.h"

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
}

bool BankLoader::start(const std::string& folderUtf8, const char* const* stemTable, int stemCount)
{
    stop();
    stopRequested.store(false);

    folder = folderUtf8;
    stems = stemTable;
    count = stemTable != nullptr ? stemCount : 0;
    loadedIndex.store(-1);
    state.store(Loading);

    try
    {
        thread = std::thread([this] { run(); });
    }
    catch (...) // std::system_error, or std::bad_alloc for the thread's state
    {
        state.store(Error);
        return false;
    }

    return true;
}

void BankLoader::stop() noexcept
{
    if (!thread.joinable())
        return;

    stopRequested.store(true);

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

void BankLoader::run()
{
    while (!stopRequested.load())
    {
        const int r = requestedIndex.load();

        if (r == loadedIndex.load() || r < 0 || r >= count)
        {
            sleepMilliseconds(15);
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
            state.store(Error);
        }

        loadedIndex.store(r);
    }
}

void BankLoader::load(int r)
{
    state.store(Loading);

    const std::string path = folder + "/" + stems[r] + ".qob";
    auto bank = std::make_shared<Bank>();

    if (bank->read(path))
    {
        std::shared_ptr<const Bank> previous = std::atomic_exchange(&currentBank, std::shared_ptr<const Bank>(bank));
        state.store(Ready);

        for (int step = 0; step < 30 && !stopRequested.load(); ++step)
            sleepMilliseconds(10);

        previous.reset();
        return;
    }

    if (std::FILE* f = openFileUtf8(path.c_str(), "rb"))
    {
        std::fclose(f);
        state.store(Error);
    }
    else
    {
        state.store(NotFound);
    }
}

} // namespace quarnorvel
