/*
 * Holds the settings, the held notes and a fixed pool of grains, so that playing needs no
 * allocation for a new grain. The process calls take a read lock on the sample data, check that
 * there is data and then run frame by frame; setExternalData() takes the write lock of the same
 * descriptorLock. Setters store their values directly, and the derived timing fields are valid
 * only after recompute().
 */
#pragma once

#include "core/events/RunaEvent.h"
#include "weavenet/core/DataTryReadLock.h"
#include "weavenet/core/RandomSource.h"
#include "weavenet/hosting/ExternalData.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/DataBase.h"

#include <array>

namespace weavenet
{
namespace core
{

/** A granular synthesiser: while notes are held it spawns short grains cut
    from its audio file, transposed by the note, with random start, pan and
    detune, and adds them to a stereo signal. Grain windows always lie inside
    the sample. */
struct granulator : public data::base
{
    static constexpr int NumGrains = 128;
    // One slot more than MaxNotes, so a note-on with a full list still has a place to be written.
    static constexpr int NumNoteSlots = 8;
    static constexpr int MaxNotes = 7;
    // In frames; it bounds how many grains overlap at high density.
    static constexpr int MinSpawnInterval = 400;

    struct GrainState
    {
        // Read position in samples from the start of the window, fractional because step is seldom
        // whole.
        double position = 0.0;
        double step = 1.0;
        int fadeLength = 0;
        float fadeStep = 1.0f;
        // Linear from 0 to 1; tick() squares it when it is applied.
        float envelope = 0.0f;
        // 0 fades in, 1 is steady, 2 fades out and 3 is free. A new grain starts as free, and
        // tick() returns it to 3 at the end of its window.
        int stage = 3;
        float amplitude = 1.0f;
        float leftGain = 1.0f;
        float rightGain = 1.0f;
        kolt::block windows[2];

        bool isFree() const noexcept { return stage == 3; }
        void setFadeLength(int n) noexcept;

        /** Adds this grain's frame, then advances it. */
        void tick(float& l, float& r) noexcept;
    };

    granulator();

    static const char* getDescription() { return "A granular synthesiser"; }

    void createParameters(ParameterDescriptionList& list);

    void prepare(PrepareSpecs ps);
    void reset() noexcept;
    void handleRunaEvent(runa::RunaEvent& e) noexcept;
    void setExternalData(const kolt::ExternalData& d, int index) override;

    void process(ProcessData& d) noexcept
    {
        if (d.numChannels != 2)
            return;

        // When the lock is not obtained, the block passes through unchanged and the grains keep
        // their place.
        DataTryReadLock l(descriptorLock, externalData);

        if (!l.ok || !isValid())
            return;

        for (int i = 0; i < d.numSamples; ++i)
            processOneFrame(d.data[0][i], d.data[1][i]);
    }

    void processFrame(std::array<float, 1>&) noexcept {}

    void processFrame(std::array<float, 2>& frame) noexcept
    {
        DataTryReadLock l(descriptorLock, externalData);

        if (l.ok && isValid())
            processOneFrame(frame[0], frame[1]);
    }

    void setPosition(double v);
    void setPitch(double v);
    void setGrainSize(double v);
    void setDensity(double v);
    void setSpread(double v) { spread = static_cast<float>(v); }
    void setDetune(double v) { detune = juce::jlimit(0.0, 1.0, v); }

    /** Grain length, spawn interval and output gain from the settings. */
    void recompute() noexcept;

    bool isValid() const noexcept
    {
        return externalData.dataType != kolt::ExternalData::DataType::numDataTypes && externalData.numSamples != 0 &&
               externalData.numChannels != 0 && externalData.data != nullptr;
    }

    int getNumActiveGrains() const noexcept;

    std::array<GrainState, NumGrains> grains;
    float outputGain = 1.0f;
    // Frames counted while notes are held; lastSpawnTime is on the same clock.
    int spawnCounter = 0;
    int lastSpawnTime = 0;
    int spawnInterval = 20;
    // In milliseconds, while grainLength is the same span in samples at sampleRate.
    int grainSize = 80;
    double grainLength = 0.0;
    double pitch = 1.0;
    double sampleRate = 44100.0;
    // The rate of the file, as opposed to the output rate above; their ratio enters each grain's
    // step.
    double dataSampleRate = 44100.0;
    double density = 0.0;
    double detune = 0.0;
    float spread = 0.0f;
    double position = 0.0;
    bool pedalDown = false;
    std::array<runa::RunaEvent, NumNoteSlots> heldNotes{};
    int numHeld = 0;
    // Note-offs that came while the pedal was down, replayed when it is released.
    std::array<runa::RunaEvent, NumNoteSlots> deferredNoteOffs{};
    int numDeferred = 0;
    // Drawn after one grain for the next, then reduced modulo the number of held notes.
    int randomNoteIndex = 0;
    juce::Random random;
    runa::ReadWriteSpinLock descriptorLock;

private:
    void processOneFrame(float& left, float& right) noexcept;
    void spawnGrain() noexcept;
    void handleNoteOff(const runa::RunaEvent& e) noexcept;
};

} // namespace core
} // namespace weavenet
