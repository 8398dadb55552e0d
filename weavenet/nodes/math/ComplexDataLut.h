#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/kolt/Block.h"
#include "weavenet/templates/DataBase.h"

#include <array>
#include <cmath>

namespace weavenet
{
namespace math
{

/** "math.table" (Size 512) and "math.pack" (Size 0: the slider count): every
    sample is replaced by the linear interpolation of the data's values at
    sample × size, and the first sample of each block is shown on the data
    object as its display position.

    Nothing happens without data. The values are read only under the data
    object's read lock, taken with one attempt: a block during which a writer
    holds it passes unchanged. A NaN sample passes unchanged too. */
template <int Size>
struct complex_data_lut : public data::base
{
    ~complex_data_lut() override = default;

    void process(ProcessData& d) noexcept
    {
        if (d.numChannels <= 0 || d.numSamples <= 0)
            return;

        Reader r(*this);

        if (!r.ok)
            return;

        showPosition(d.data[0][0]);

        for (int c = 0; c < d.numChannels; ++c)
            for (int i = 0; i < d.numSamples; ++i)
                d.data[c][i] = lookup(d.data[c][i]);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        Reader r(*this);

        if (!r.ok)
            return;

        showPosition(frame[0]);

        for (auto& s : frame)
            s = lookup(s);
    }

    /** Keeps the descriptor and refers the lookup to the data's values.
        Called while the slot holds the data object's write lock; the block
        itself is swapped under the node's own lock, so a lookup never mixes
        the pointer of one data object with the size of another. */
    void setExternalData(const kolt::ExternalData& newData, int index) override
    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(blockLock);
        data::base::setExternalData(newData, index);
        newData.referBlockTo(values, 0);
    }

    /** The number of points the lookup runs over. */
    int getNumPoints() const noexcept { return Size > 0 ? juce::jmin(Size, values.getSize()) : values.getSize(); }

    /** The interpolated value at x of the current points; x unchanged when
        there are none or it is NaN. */
    float lookup(float x) const noexcept
    {
        const int n = getNumPoints();

        if (n <= 0 || std::isnan(x))
            return x;

        // clamped as a float first, so the conversion below is defined
        const float g = juce::jlimit(-1.0f, static_cast<float>(n), static_cast<float>(n) * x);
        const int h = static_cast<int>(g);
        const float a = values[juce::jlimit(0, n - 1, h)];
        const float b = values[juce::jlimit(0, n - 1, h + 1)];
        return a + (b - a) * (g - static_cast<float>(h));
    }

    kolt::block values;

private:
    /** Both read locks for one block or frame, each with one attempt. */
    struct Reader
    {
        explicit Reader(complex_data_lut& l) : blockLock(l.blockLock)
        {
            if (!blockLock.isLocked() || l.getNumPoints() <= 0)
                return;

            if (auto* o = l.externalData.obj)
            {
                dataLock = o->getDataLock().tryEnterRead();
                ok = dataLock || o->getDataLock().holdsWriteLock() || !o->getDataLock().isEnabled();
                lockedObject = dataLock ? o : nullptr;
            }
            else
                ok = true;
        }

        ~Reader()
        {
            if (lockedObject != nullptr)
                lockedObject->getDataLock().exitRead();
        }

        runa::ReadWriteSpinLock::ScopedTryReadLock blockLock;
        runa::ComplexDataUIBase* lockedObject = nullptr;
        bool dataLock = false;
        bool ok = false;
    };

    void showPosition(float x0) noexcept
    {
        if (std::isnan(x0))
            return;

        const auto n = static_cast<float>(getNumPoints());
        const auto position = Size > 0 ? juce::jlimit(0.0f, 1.0f, x0) : juce::jlimit(0.0f, n - 1.0f, x0 * n);
        externalData.setDisplayedValue(static_cast<double>(position));
    }

    runa::ReadWriteSpinLock blockLock;
};

} // namespace math
} // namespace weavenet
