#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "weavenet/wrappers/ChunkCursor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>
#include <vector>

namespace weavenet
{
namespace wrap
{

/** The clone container's processor: the active clones one after another
    ("Serial"), each on silence with its result added to the input
    ("Parallel"), or each on a copy of the input, their results replacing
    it ("Copy"). The parallel modes run blocks of 1, 2, 3, 4, 6, 8 or 16
    channels; others pass untouched. A block that finds the mode or the
    buffers being changed is skipped. */
struct clone_base
{
    enum class Mode
    {
        Serial,
        Parallel,
        Copy
    };

    /** Buffers for the mode: blockSize x channels floats, the input copy
        only in "Copy". */
    void prepare(const PrepareSpecs& ps)
    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
        specs = ps;
        allocate();
    }

    /** A new mode gets its buffers under the write lock. */
    void setMode(Mode newMode)
    {
        if (newMode == mode)
            return;

        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
        mode = newMode;
        allocate();
    }

    Mode getMode() const noexcept { return mode; }

    /** Runs the first numActive of the clones on the block; false when the
        lock was busy. */
    template <class List>
    bool process(ProcessData& d, const List& clones, int numActive)
    {
        runa::ReadWriteSpinLock::ScopedTryReadLock sl(lock);

        if (!sl.isLocked())
            return false;

        const int a = juce::jmin(numActive, clones.size());

        if (mode == Mode::Serial)
        {
            for (int i = 0; i < a; ++i)
                clones[i]->process(d);

            return true;
        }

        const int c = d.numChannels;
        const int n = d.numSamples;

        switch (c)
        {
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
        case 8:
        case 16:
            break;
        default:
            return true;
        }

        const auto size = static_cast<size_t>(c * n);

        if (work.size() < size || (mode == Mode::Copy && input.size() < size))
            return true;

        float* ptrs[16] = {};

        for (int k = 0; k < c; ++k)
            ptrs[k] = work.data() + k * n;

        if (mode == Mode::Copy)
        {
            for (int k = 0; k < c; ++k)
            {
                std::memcpy(input.data() + k * n, d.data[k], sizeof(float) * static_cast<size_t>(n));
                juce::FloatVectorOperations::clear(d.data[k], n);
            }
        }

        for (int i = 0; i < a; ++i)
        {
            if (mode == Mode::Copy)
                std::memcpy(work.data(), input.data(), sizeof(float) * size);
            else
                juce::FloatVectorOperations::clear(work.data(), static_cast<int>(size));

            ProcessData cd = d;
            cd.data = ptrs;
            clones[i]->process(cd);

            for (int k = 0; k < c; ++k)
                juce::FloatVectorOperations::add(d.data[k], ptrs[k], n);
        }

        return true;
    }

    runa::ReadWriteSpinLock lock;

private:
    void allocate()
    {
        const auto size = static_cast<size_t>(juce::jmax(0, specs.blockSize * specs.numChannels));
        work.clear();
        work.shrink_to_fit();
        input.clear();
        input.shrink_to_fit();

        if (mode != Mode::Serial)
            work.assign(size, 0.0f);

        if (mode == Mode::Copy)
            input.assign(size, 0.0f);
    }

    PrepareSpecs specs;
    std::vector<float> work;
    std::vector<float> input;
    Mode mode = Mode::Copy;
};

} // namespace wrap
} // namespace weavenet
