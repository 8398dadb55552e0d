/*
 * Plays a single sampler sound, either as a live note through the sampler or as a buffer rendered
 * in advance. previewSample picks the way from previewOffset, and both ways keep the sound in
 * currentSound, so a second request for it means stop. The note way needs previewEvent to find its
 * note again for the release. The rendered way hands a job to killAllVoicesAndCall; the job calls
 * renderPreview, passes the buffer to the main controller and has the play position reported back
 * to the sampler.
 */
#include "modules/sampler/SamplePreviewer.h"

#include "core/util/Balance.h"
#include "core/util/StoredNumber.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "modules/sampler/EnvelopeTable.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/synth/ModulatorSynthChain.h"

#include <cmath>
#include <limits>

namespace runa
{

namespace sample_previewer_cpp
{

using Envelope = ModulatorSamplerSound::EnvelopeTable;

void applyEnvelope(juce::AudioSampleBuffer& b, ModulatorSamplerSound& sound, int type, int offset)
{
    if (auto* e = sound.getEnvelope(type))
        e->processBuffer(b, offset, 0);
}

/** The loop repeated until the buffer lasts the target length; only for a
    loop inside the read audio, so the repetition always ends. */
void extendLoop(juce::AudioSampleBuffer& b, ModulatorSamplerSound& sound, int offset, int target)
{
    if (!static_cast<bool>(sound.getSampleProperty("LoopEnabled")) || b.getNumSamples() >= target)
        return;

    // relative to the read audio; a stored position near the int range's ends stays a number
    const auto start = static_cast<juce::int64>(StoredNumber::toInt(sound.getSampleProperty("LoopStart"))) - offset;
    const auto end = static_cast<juce::int64>(StoredNumber::toInt(sound.getSampleProperty("LoopEnd"))) - offset;

    // A loop that starts before the offset, is empty or ends past the read audio is not repeated.
    // Past this check it has at least one sample, so written grows on each pass below.
    if (start < 0 || end <= start || end > b.getNumSamples())
        return;

    const auto loopStart = static_cast<int>(start), loopEnd = static_cast<int>(end);

    juce::AudioSampleBuffer extended(2, target);
    extended.clear();
    // Audio behind the loop end is dropped. With a loop from 400 to 900 and a target of 2000, the
    // first 900 samples are copied, then 500, 500 and a last 100.
    int written = juce::jmin(loopEnd, target);

    for (int c = 0; c < 2; ++c)
        extended.copyFrom(c, 0, b, c, 0, written);

    while (written < target)
    {
        const int n = juce::jmin(loopEnd - loopStart, target - written);

        for (int c = 0; c < 2; ++c)
            extended.copyFrom(c, written, b, c, loopStart, n);

        written += n;
    }

    b = std::move(extended);
}

} // namespace sample_previewer_cpp

SamplePreviewer::SamplePreviewer(ModulatorSampler* s)
    : ControlledObject(s != nullptr ? s->getMainController() : nullptr), sampler(s)
{
}

void SamplePreviewer::previewSample(ModulatorSamplerSound* sound, int micIndex)
{
    if (previewOffset == -1)
        previewNote(sound);
    else
        previewRendered(sound, micIndex);
}

// For a note this tells that no note-off has been sent yet, not that audio still sounds:
// previewEvent is emptied by the next previewNote call.
bool SamplePreviewer::isPlaying() const
{
    if (previewOffset == -1)
        return !previewEvent.isEmpty();

    auto* mc = getMainController();
    return mc != nullptr && mc->getPreviewBufferPosition() > 0;
}

void SamplePreviewer::previewNote(ModulatorSamplerSound* sound)
{
    auto* s = dynamic_cast<ModulatorSampler*>(sampler.get());
    auto* mc = getMainController();

    if (s == nullptr || mc == nullptr)
        return;

    // Runs for any request, so a different sound also ends the old note first. The event ID ties
    // the note-off to the note started earlier.
    if (!previewEvent.isEmpty())
    {
        RunaEvent off(RunaEvent::Type::NoteOff, previewEvent.getNoteNumber(), 0, 1);
        off.setEventId(previewEvent.getEventId());
        off.setArtificial();
        previewEvent = {};

        const LockHelpers::SafeLock sl(mc, LockHelpers::Type::AudioLock);
        s->beforeEventHandling(off);
        s->handleNoteOff(off);
    }

    if (sound == nullptr || sound == currentSound.get())
    {
        currentSound = nullptr;
        return;
    }

    currentSound = sound;
    // Limited before the cast to eight bits, where a stored 300 would otherwise wrap to 44.
    const int root = juce::jlimit(0, 127, StoredNumber::toInt(sound->getSampleProperty("Root")));
    const int velocity = juce::jlimit(1, 128, StoredNumber::toInt(sound->getSampleProperty("HiVel"))) - 1;
    const int group = StoredNumber::toInt(sound->getSampleProperty("RRGroup"));

    RunaEvent on(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(root), static_cast<std::uint8_t>(velocity), 1);
    on.setArtificial();
    mc->getEventHandler().storeArtificialNoteOn(on);
    // Copied after storeArtificialNoteOn has had the event, so the later note-off uses the ID the
    // event holds at this point.
    previewEvent = on;

    const LockHelpers::SafeLock sl(mc, LockHelpers::Type::AudioLock);

    // the preview must not advance the round-robin group
    const bool wasRoundRobin = s->isRoundRobinEnabled();
    s->setUseRoundRobinLogic(false);
    s->beforeEventHandling(on);

    // the sample's own group, before the note collects its sounds
    if (group <= s->getNumGroups())
        s->setCurrentGroupIndex(group);

    s->handleNoteOn(on);
    s->setUseRoundRobinLogic(wasRoundRobin);
}

void SamplePreviewer::previewRendered(ModulatorSamplerSound* sound, int micIndex)
{
    auto* s = dynamic_cast<ModulatorSampler*>(sampler.get());
    auto* mc = getMainController();

    if (s == nullptr || mc == nullptr)
        return;

    if (sound == nullptr || sound == currentSound.get())
    {
        mc->stopBufferToPlay();
        currentSound = nullptr;
        return;
    }

    currentSound = sound;
    // With three mic positions an index of 5 becomes 2; the inner limit keeps the range valid when
    // the count is zero.
    const int mic = juce::jlimit(0, juce::jmax(0, sound->getNumMultiMicSamples() - 1), micIndex);
    const int offset = previewOffset;
    ModulatorSamplerSound::Ptr job(sound);

    // The job captures copies and holds the sound through a Ptr, but does not capture this object,
    // because the previewer may change or go before the job runs.
    s->killAllVoicesAndCall(
        [job, mic, offset](Processor* p)
        {
            auto* owner = dynamic_cast<ModulatorSampler*>(p);
            auto* first = job->getReferenceToSound(0);

            if (owner == nullptr || first == nullptr)
                return SafeFunctionCall::done;

            auto* controller = owner->getMainController();
            auto* chain = controller->getMainSynthChain();
            const double engineRate = chain != nullptr ? chain->getSampleRate() : owner->getSampleRate();
            double rate = 0.0;
            auto b = renderPreview(*job, mic, offset, engineRate, rate);

            if (b.getNumSamples() == 0)
                return SafeFunctionCall::done;

            const double start = static_cast<double>(job->getSampleProperty("SampleStart"));
            // The minimum of 1 keeps the division below valid for an empty sample. With offset
            // 3000, start 2000 and length 8000, player position 1000 becomes 2000 / 8000 = 0.25.
            const double length = juce::jmax(1.0, static_cast<double>(first->getSampleLength()));
            // The player may call back after the sampler is gone, so the callback holds it weakly.
            juce::WeakReference<Processor> weakOwner(owner);

            controller->setBufferToPlay(b, rate,
                                        [weakOwner, offset, start, length](int position)
                                        {
                                            if (auto* o = dynamic_cast<ModulatorSampler*>(weakOwner.get()))
                                                o->setPreviewPosition((position + offset - start) / length);
                                        });

            return SafeFunctionCall::done;
        },
        true);
}

juce::AudioSampleBuffer SamplePreviewer::renderPreview(ModulatorSamplerSound& sound, int micIndex, int offset,
                                                       double engineSampleRate, double& playbackRate)
{
    using namespace sample_previewer_cpp;

    std::unique_ptr<juce::AudioFormatReader> reader(sound.createAudioReader(micIndex));
    auto* first = sound.getReferenceToSound(0);

    if (reader == nullptr || first == nullptr)
        return {};

    // an offset beyond the file renders nothing
    const auto n = reader->lengthInSamples - offset;

    if (n <= 0 || n > std::numeric_limits<int>::max())
        return {};

    juce::AudioSampleBuffer b(2, static_cast<int>(n));
    b.clear();
    reader->read(&b, 0, b.getNumSamples(), offset, true, true);

    if (reader->numChannels == 1)
        b.copyFrom(1, 0, b, 0, 0, b.getNumSamples());

    // The pitch in cents changes the rate, not the audio: 1200 turns 44100 into 88200.
    playbackRate =
        first->getSampleRate() * std::pow(2.0, static_cast<double>(sound.getSampleProperty("Pitch")) / 1200.0);

    applyEnvelope(b, sound, Envelope::PitchTable, offset);

    const int pan = StoredNumber::toInt(sound.getSampleProperty("Pan"));
    b.applyGain(0, 0, b.getNumSamples(), balanceGain(static_cast<float>(pan), true));
    b.applyGain(1, 0, b.getNumSamples(), balanceGain(static_cast<float>(pan), false));

    b.applyGain(sound.getNormalizedPeak());

    const int volume = StoredNumber::toInt(sound.getSampleProperty("Volume"));
    // The volume is in decibels: -6 gives a factor of about 0.5, and -100 or less gives true
    // silence.
    b.applyGain(volume <= -100 ? 0.0f : std::pow(10.0f, static_cast<float>(volume) * 0.05f));

    applyEnvelope(b, sound, Envelope::GainTable, offset);
    applyEnvelope(b, sound, Envelope::LowPassTable, offset);
    // Comes last so that the repeats copy audio that already has its gains and envelopes. An
    // engine rate of 44100 asks for 132300 samples.
    extendLoop(b, sound, offset, juce::roundToInt(engineSampleRate * 3.0));

    return b;
}

} // namespace runa
