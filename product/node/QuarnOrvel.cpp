#include "product/node/QuarnOrvel.h"

#include "core/data/ComplexDataUIBase.h"
#include "core/util/RelaxedFloatAccess.h"
#include "product/engine/Engine.h"
#include "product/node/ModelFolder.h"
#include "product/node/PackedParameter.h"
#include "product/violin/InstrumentTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace project
{

namespace quarn_orvel_cpp
{
/** The system's number of the calling thread (never 0); a system call, no
    allocation and no thread-local storage. */
std::int32_t currentThreadNumber() noexcept
{
    return static_cast<std::int32_t>(::syscall(SYS_gettid));
}
} // namespace quarn_orvel_cpp

template <int NV>
struct quarn_orvel<NV>::BlockWatch
{
    static constexpr auto stopAfter = std::chrono::milliseconds(500);

    std::atomic<std::uint32_t> blocksCopied{0};

    // the loader thread's
    std::uint32_t lastSeen = 0;
    std::chrono::steady_clock::time_point lastSeenAt = std::chrono::steady_clock::now();
    bool silenceShown = true;

    /** At a status of the loader: whether blocks have just stopped. */
    bool haveBlocksStopped() noexcept
    {
        const auto now = std::chrono::steady_clock::now();
        const auto copied = blocksCopied.load(std::memory_order_relaxed);

        if (copied != lastSeen)
        {
            lastSeen = copied;
            lastSeenAt = now;
            silenceShown = false;
            return false;
        }

        if (silenceShown || now - lastSeenAt < stopAfter)
            return false;

        silenceShown = true;
        return true;
    }
};

template <int NV>
struct quarn_orvel<NV>::Parts
{
    quarnorvel::Engine engine;
    BlockWatch watch;
};

template <int NV>
quarn_orvel<NV>::quarn_orvel() : parts(std::make_unique<Parts>())
{
}

template <int NV>
quarnorvel::Engine& quarn_orvel<NV>::getEngine() noexcept
{
    return parts->engine;
}

template <int NV>
const quarnorvel::Engine& quarn_orvel<NV>::getEngine() const noexcept
{
    return parts->engine;
}

template <int NV>
quarn_orvel<NV>::~quarn_orvel()
{
    // the loader thread writes into the display data until it has ended
    parts->engine.getPlayer().getLoader().stop();
}

template <int NV>
void quarn_orvel<NV>::setExternalData(const kolt::ExternalData& d, int)
{
    if (d.dataType != kolt::ExternalData::DataType::SliderPack)
        return;

    // the audio thread holds the guard only for the copy of 14 values
    for (std::uint8_t expected = 0; !displayDataGuard.compare_exchange_weak(expected, 2, std::memory_order_acquire);
         expected = 0)
        std::this_thread::yield();

    displayData = d;
    displayDataGuard.store(0, std::memory_order_release);
}

template <int NV>
void quarn_orvel<NV>::createParameters(weavenet::ParameterDescriptionList& data)
{
    weavenet::ParameterDescription p("Data");
    p.index = 0;
    p.min = 0.0f;
    p.max = static_cast<float>(PackedParameter::MaxValue);
    p.interval = 0.0f;
    p.skew = 1.0f;
    p.inverted = false;
    p.defaultValue = 0.0f;
    p.setCallback<quarn_orvel, &quarn_orvel::setPackedParameter>(*this);
    data.add(p);
}

template <int NV>
void quarn_orvel<NV>::setPackedParameter(double v)
{
    int index = 0;
    double value = 0.0;

    if (PackedParameter::decode(v, index, value))
        parts->engine.setParameter(index, value);
}

template <int NV>
void quarn_orvel<NV>::prepare(const weavenet::PrepareSpecs& specs)
{
    host = specs.polyHandler;
    processThread.store(0);

    try
    {
        // A host prepares again when it activates the plug-in again (before
        // an export, say): the engine starts afresh then too, at any rate.
        if (specs.sampleRate > 0.0)
        {
            parts->engine.prepare(specs.sampleRate, specs.blockSize);
            lastSampleRate = specs.sampleRate;
        }
        else
        {
            parts->engine.reserveBlockSize(specs.blockSize);
        }
    }
    catch (...)
    {
        // out of memory: the next prepare tries again
    }

    if (!started)
        startBankLoader();
}

template <int NV>
void quarn_orvel<NV>::startBankLoader() noexcept
{
    try
    {
        const auto folder = ModelFolder::choose();
        const auto instrument = std::lround(parts->engine.getParameter(quarnorvel::ViolinInstrument));
        parts->engine.getPlayer().setRequestedInstrument(static_cast<int>(instrument));
        parts->engine.getPlayer().getLoader().setStatusListener(&quarn_orvel::showBankStatus, this);

        // a loader that could not start shows state 3; a later prepare tries again
        started = parts->engine.getPlayer().getLoader().start(folder, quarnorvel::InstrumentTable::stems,
                                                              quarnorvel::InstrumentTable::numInstruments);
    }
    catch (...)
    {
        started = false;
    }
}

template <int NV>
void quarn_orvel<NV>::reset()
{
    const auto last = processThread.load();

    if (last == 0 || last == quarn_orvel_cpp::currentThreadNumber() || !(lastSampleRate > 0.0))
        return;

    try
    {
        parts->engine.prepare(lastSampleRate, parts->engine.getReservedBlockSize());
        processThread.store(0);
    }
    catch (...)
    {
        // out of memory: the engine plays on as it was
    }
}

template <int NV>
void quarn_orvel<NV>::process(weavenet::ProcessData& d)
{
    if (d.data != nullptr && d.numChannels >= 2 && d.data[0] != nullptr && d.data[1] != nullptr)
    {
        processThread.store(quarn_orvel_cpp::currentThreadNumber(), std::memory_order_relaxed);
        const juce::ScopedNoDenormals noDenormals;
        parts->engine.setNonRealtime(host != nullptr && host->isNonRealtime());
        parts->engine.processBlock(d.data[0], d.data[1], d.numSamples);
    }

    copyDisplayValues();
}

namespace quarn_orvel_cpp
{
using quarnorvel::Engine;

constexpr bool isBankSlot(int slot) noexcept
{
    return slot == Engine::BankState || slot == Engine::LowestNote || slot == Engine::HighestNote ||
           slot == Engine::Instrument;
}

// scripts read the slider pack's buffer on another thread: relaxed atomic
// 32-bit stores, as their reads
void publishDisplayValues(const float* values, float* target, int n, bool bankSlots) noexcept
{
    // the bank's slots: the state is -1 while the others change, and the
    // fences keep the stores in that order; a status told again changes nothing
    const bool marked = bankSlots && n > Engine::Instrument;

    if (marked)
    {
        bool same = true;

        for (const int slot : {Engine::BankState, Engine::LowestNote, Engine::HighestNote, Engine::Instrument})
            same = same && runa::RelaxedFloatAccess::load(target + slot) == values[slot];

        if (same)
            return;

        runa::RelaxedFloatAccess::store(target + Engine::BankState, -1.0f);
        std::atomic_thread_fence(std::memory_order_release);
    }

    for (int i = 0; i < n; ++i)
        if (isBankSlot(i) == bankSlots && !(marked && i == Engine::BankState))
            runa::RelaxedFloatAccess::store(target + i, values[i]);

    if (marked)
    {
        std::atomic_thread_fence(std::memory_order_release);
        runa::RelaxedFloatAccess::store(target + Engine::BankState, values[Engine::BankState]);
    }
}

/** What the meters show without blocks: no level, note, voice or swell. */
void fillWithSilence(float* values) noexcept
{
    for (int i = 0; i < Engine::numDisplayValues; ++i)
        values[i] = 0.0f;

    for (const int level : {Engine::InputDb, Engine::OutputDb, Engine::BowDb, Engine::ViolinDb})
        values[level] = -100.0f;

    values[Engine::Note] = -1.0f;
}
} // namespace quarn_orvel_cpp

template <int NV>
void quarn_orvel<NV>::copyDisplayValues() noexcept
{
    publishDisplay(parts->engine.getDisplayValues(), false);
    parts->watch.blocksCopied.fetch_add(1, std::memory_order_relaxed);
}

template <int NV>
void quarn_orvel<NV>::showBankStatus(void* node, quarnorvel::BankLoader::Status status)
{
    auto& self = *static_cast<quarn_orvel*>(node);
    float values[quarnorvel::Engine::numDisplayValues] = {};

    if (self.parts->watch.haveBlocksStopped())
    {
        quarn_orvel_cpp::fillWithSilence(values);
        self.publishDisplay(values, false);
    }

    values[quarnorvel::Engine::BankState] = static_cast<float>(status.state);
    values[quarnorvel::Engine::LowestNote] = static_cast<float>(status.lowestNote);
    values[quarnorvel::Engine::HighestNote] = static_cast<float>(status.highestNote);
    values[quarnorvel::Engine::Instrument] = static_cast<float>(status.instrument);

    // the loader tells again at its next poll when the data is busy now
    self.publishDisplay(values, true);
}

template <int NV>
void quarn_orvel<NV>::publishDisplay(const float* values, bool bankSlots) noexcept
{
    std::uint8_t expected = 0;

    if (!displayDataGuard.compare_exchange_strong(expected, 1, std::memory_order_acquire))
        return;

    auto* target = static_cast<float*>(displayData.data);
    const int n = std::min(displayData.numSamples, static_cast<int>(quarnorvel::Engine::numDisplayValues));

    if (target != nullptr && n > 0)
    {
        if (auto* obj = displayData.obj)
        {
            // one attempt; a busy slider pack skips this block
            const runa::ReadWriteSpinLock::ScopedTryReadLock sl(obj->getDataLock());

            if (sl.isLocked())
                quarn_orvel_cpp::publishDisplayValues(values, target, n, bankSlots);
        }
        else
        {
            quarn_orvel_cpp::publishDisplayValues(values, target, n, bankSlots);
        }
    }

    displayDataGuard.store(0, std::memory_order_release);
}

template struct quarn_orvel<1>;

} // namespace project
