#pragma once

#include "core/util/FloatSanitizers.h"
#include "core/util/StoredNumber.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <limits>

namespace runa
{

/** Small records of the streaming engine that sample maps, displays and
    importers share. */
struct StreamingHelpers
{
    /** Key and velocity span and root key of a sample; -1 until read. */
    struct MappingData
    {
        int8_t lowKey = -1;
        int8_t highKey = -1;
        int8_t lowVelocity = -1;
        int8_t highVelocity = -1;
        int8_t rootNote = -1;

        /** From "LoKey", "HiKey", "LoVel", "HiVel" and "Root". */
        static MappingData fromValueTree(const juce::ValueTree& sample);
    };

    /** How a voice fades into the release part of a sample; one set is shared
        by the sounds of a sample map. */
    struct ReleaseStartOptions : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<ReleaseStartOptions>;

        enum class GainMatchingMode
        {
            None,
            Volume,
            Offset
        };

        static juce::StringArray getGainMatchingModeNames() { return {"None", "Volume", "Offset"}; }

        /** The options a script object gives: a missing key takes its default
            (the zero-crossing flag then switches on), the fade time is held
            within 0 to 44100 and the gamma within 0 to 2. */
        static Ptr fromJSON(const juce::var& obj);

        /** The keys in order, the gamma clamped to 0.125..4. */
        juce::var toJSON() const;

        bool operator==(const ReleaseStartOptions& other) const noexcept;

        int releaseFadeTime = 4096;
        float fadeGamma = 1.0f;
        bool useAscendingZeroCrossing = false;
        GainMatchingMode gainMatchingMode = GainMatchingMode::None;
        float peakSmoothing = 0.96f;
    };

    /** A value of a sample map as a whole number: numbers beyond the type's
        range (and texts, read as numbers) give the nearest bound, NaN and
        what is no number the fallback. A plain cast of such a value is
        undefined. */
    template <typename Integer = int>
    static Integer toWholeNumber(const juce::var& v, Integer fallback = 0)
    {
        constexpr auto lowest = std::numeric_limits<Integer>::min();
        constexpr auto highest = std::numeric_limits<Integer>::max();

        // 64-bit integers as they are: a double would round them
        if (v.isInt() || v.isInt64() || v.isBool())
            return static_cast<Integer>(juce::jlimit<juce::int64>(lowest, highest, StoredNumber::toInt64(v)));

        if (v.isDouble())
            return FloatSanitizers::toClampedInteger<Integer>(static_cast<double>(v), lowest, highest, fallback);

        if (v.isString())
            return FloatSanitizers::toClampedInteger<Integer>(v.toString().getDoubleValue(), lowest, highest, fallback);

        return fallback;
    }

    StreamingHelpers() = delete;
};

} // namespace runa
