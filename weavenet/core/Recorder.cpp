/*
 * Carries out the recorder's slow work, which is allocating the take buffer and delivering a
 * finished take, away from the audio callback. Setters and the audio side only raise atomic flags;
 * the timer tick picks them up and does the resizing or flushing. The state value decides who uses
 * the buffer: samples are written while it is Recording, and delivery happens only once it is
 * Full.
 */
#include "weavenet/core/Recorder.h"

#include "ui/data/MultiChannelAudioBuffer.h"
#include "weavenet/templates/NodeParameters.h"

namespace weavenet
{
namespace core
{

recorder::InternalUpdater::InternalUpdater(recorder& r, runa::PooledUIUpdater* u) : SimpleTimer(u), parent(r)
{
    start();
}

void recorder::InternalUpdater::timerCallback()
{
    parent.handlePendingWork();
}

recorder::~recorder()
{
    // Members are destroyed in reverse order and the updater is declared before the lock and
    // buffer, so it would otherwise outlive what its callback uses.
    updater = nullptr;
}

void recorder::createParameters(ParameterDescriptionList& list)
{
    using P = NodeParameters;
    P::addNamed(list, "State", {"On", "Off"}, 0.0, this,
                [](void* o, double v) { static_cast<recorder*>(o)->setState(v); });
    P::add(list, "RecordingLength", {0.0, 2000.0, 0.1}, P::linear(), 0.0, this,
           [](void* o, double v) { static_cast<recorder*>(o)->setRecordingLength(v); });
}

void recorder::prepare(PrepareSpecs ps)
{
    lastSpecs = ps;

    if (updater != nullptr)
        updater->resizePending.store(true);
}

void recorder::setExternalData(const kolt::ExternalData& d, int index)
{
    if (updater == nullptr && d.obj != nullptr)
        if (auto* u = d.obj->getUpdater().getGlobalUIUpdater())
        {
            updater = std::make_unique<InternalUpdater>(*this, u);
            // prepare() and setRecordingLength() can't raise the flag before the updater exists,
            // so the first tick is made to catch up on them.
            updater->resizePending.store(true);
        }

    if (auto* b = dynamic_cast<runa::MultiChannelAudioBuffer*>(d.obj))
        b->setDisabledXYZProviders({"SampleMap", "SFZ"});

    data::base::setExternalData(d, index);
}

void recorder::setState(double v)
{
    const auto newState = static_cast<int>(v > 0.5 ? RecordingState::Recording : RecordingState::Idle);

    // Only a real change rewinds; sending the same state again during a take keeps what was
    // recorded.
    if (state.exchange(newState) != newState)
        writePosition.store(0);
}

void recorder::setRecordingLength(double ms)
{
    if (recordingLength.exchange(ms) != ms && updater != nullptr)
        updater->resizePending.store(true);
}

void recorder::handlePendingWork()
{
    // The flag is cleared before the work starts, so a request that arrives meanwhile is kept for
    // the next tick. Without an updater both steps run on every call.
    if (updater == nullptr || updater->resizePending.exchange(false))
        resize();

    if (updater == nullptr || updater->flushPending.exchange(false))
        flush();
}

void recorder::resize()
{
    // 500 ms at 44100 Hz gives 22050 samples; the fraction is cut off.
    const auto length = static_cast<int>(recordingLength.load() / 1000.0 * lastSpecs.sampleRate);

    if (length == recordingBuffer.getNumSamples() && recordingBuffer.getNumChannels() == lastSpecs.numChannels)
        return;

    // made outside the lock, only swapped under it
    juce::AudioBuffer<float> b(juce::jmax(0, lastSpecs.numChannels), juce::jmax(0, length));
    b.clear();

    runa::ReadWriteSpinLock::ScopedWriteLock sl(bufferLock);
    // The old buffer ends up in b, which was declared before the lock and is therefore freed after
    // the lock is released.
    std::swap(recordingBuffer, b);
    writePosition.store(0);
}

void recorder::flush()
{
    if (state.load() != static_cast<int>(RecordingState::Full))
        return;

    if (auto* b = dynamic_cast<runa::MultiChannelAudioBuffer*>(externalData.obj))
    {
        runa::ReadWriteSpinLock::ScopedReadLock sl(bufferLock);
        b->loadBuffer(recordingBuffer, lastSpecs.sampleRate);
        // Recording does not resume by itself after delivery; a new take needs another setState()
        // call.
        state.store(static_cast<int>(RecordingState::Idle));
    }
}

} // namespace core
} // namespace weavenet
