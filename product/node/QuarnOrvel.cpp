#include "product/node/QuarnOrvel.h"

#include "core/data/ComplexDataUIBase.h"
#include "core/util/RelaxedFloatAccess.h"
#include "product/engine/Engine.h"
#include "product/node/ModelFolder.h"
#include "product/node/PackedParameter.h"
#include "product/violin/InstrumentTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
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
quarn_orvel<NV>::quarn_orvel() : engine(std::make_unique<quarnorvel::Engine>())
{
}

template <int NV>
quarn_orvel<NV>::~quarn_orvel()
{
    // the loader thread writes into the display data until it has ended
    engine->getPlayer().getLoader().stop();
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
        engine->setParameter(index, value);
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
            engine->prepare(specs.sampleRate, specs.blockSize);
            lastSampleRate = specs.sampleRate;
        }
        else
        {
            engine->reserveBlockSize(specs.blockSize);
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
        const auto instrument = std::lround(engine->getParameter(quarnorvel::ViolinInstrument));
        engine->getPlayer().setRequestedInstrument(static_cast<int>(instrument));
        engine->getPlayer().getLoader().setStatusListener(&quarn_orvel::showBankStatus, this);

        // a loader that could not start shows state 3; a later prepare tries again
        started = engine->getPlayer().getLoader().start(folder, quarnorvel::InstrumentTable::stems,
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
        engine->prepare(lastSampleRate, engine->getReservedBlockSize());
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
        engine->setNonRealtime(host != nullptr && host->isNonRealtime());
        engine->processBlock(d.data[0], d.data[1], d.numSamples);
    }

    copyDisplayValues();
}

namespace quarn_orvel_cpp
{
constexpr bool isBankSlot(int slot) noexcept
{
    return slot == quarnorvel::Engine::BankState || slot == quarnorvel::Engine::Instrument;
}

// scripts read the slider pack's buffer on another thread: relaxed atomic
// 32-bit stores, as their reads
void publishDisplayValues(const float* values, float* target, int n, bool bankSlots) noexcept
{
    for (int i = 0; i < n; ++i)
        if (isBankSlot(i) == bankSlots)
            runa::RelaxedFloatAccess::store(target + i, values[i]);
}
} // namespace quarn_orvel_cpp

template <int NV>
void quarn_orvel<NV>::copyDisplayValues() noexcept
{
    publishDisplay(engine->getDisplayValues(), false);
}

template <int NV>
void quarn_orvel<NV>::showBankStatus(void* node, quarnorvel::BankLoader::Status status)
{
    float values[quarnorvel::Engine::numDisplayValues] = {};
    values[quarnorvel::Engine::BankState] = static_cast<float>(status.state);
    values[quarnorvel::Engine::Instrument] = static_cast<float>(status.instrument);

    // the loader tells again at its next poll when the data is busy now
    static_cast<quarn_orvel*>(node)->publishDisplay(values, true);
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
