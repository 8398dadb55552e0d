/*
 * Turns tempo divisions into samples, milliseconds or hertz, and finds the division nearest to a
 * given time. The names and factors sit in one shared table whose rows are zero until
 * initTempoData() has run, so that call must come before any lookup. The conversions multiply a
 * factor by the length of a quarter note, 60 / bpm seconds, after a bpm of zero has been replaced.
 */
#include "core/util/TempoSyncer.h"

#include <cmath>
#include <mutex>

namespace runa
{

namespace tempo_syncer_detail
{
struct Division
{
    // Room for five characters, as in "1/16T", and the terminating zero; a longer name needs a
    // larger array.
    char name[6];
    float factor;
};

Division table[TempoSyncer::NumTempos] = {};

double bpmOrDefault(double bpm) noexcept
{
    // The result is used as a divisor in 60 / bpm, so zero must not get through.
    return bpm == 0.0 ? 120.0 : bpm;
}

float bpmOrDefault(float bpm) noexcept
{
    return bpm == 0.0f ? 120.0f : bpm;
}
} // namespace tempo_syncer_detail

void TempoSyncer::initTempoData()
{
    static constexpr tempo_syncer_detail::Division divisions[NumTempos] = {
        {"1/1", 4.0f},          {"1/2D", 3.0f},        {"1/2", 2.0f},          {"1/2T", 4.0f / 3.0f},
        {"1/4D", 1.5f},         {"1/4", 1.0f},         {"1/4T", 2.0f / 3.0f},  {"1/8D", 0.75f},
        {"1/8", 0.5f},          {"1/8T", 1.0f / 3.0f}, {"1/16D", 0.375f},      {"1/16", 0.25f},
        {"1/16T", 1.0f / 6.0f}, {"1/32D", 0.1875f},    {"1/32", 0.125f},       {"1/32T", 1.0f / 12.0f},
        {"1/64D", 0.09375f},    {"1/64", 0.0625f},     {"1/64T", 1.0f / 24.0f}};

    // written once, so a later call never races with readers
    static std::once_flag written;
    // A caller that arrives while another thread is copying waits here, so the table is complete
    // when the call returns.
    std::call_once(written,
                   []
                   {
                       for (int i = 0; i < NumTempos; ++i)
                           tempo_syncer_detail::table[i] = divisions[i];
                   });
}

juce::String TempoSyncer::getTempoName(int tempoIndex)
{
    if (!juce::isPositiveAndBelow(tempoIndex, NumTempos))
        return "Invalid";

    return tempo_syncer_detail::table[tempoIndex].name;
}

float TempoSyncer::getTempoFactor(int tempoIndex)
{
    if (!juce::isPositiveAndBelow(tempoIndex, NumTempos))
        return 1.0f;

    return tempo_syncer_detail::table[tempoIndex].factor;
}

int TempoSyncer::getTempoIndex(const juce::String& name)
{
    for (int i = 0; i < NumTempos; ++i)
        if (name == tempo_syncer_detail::table[i].name)
            return i;

    return QuarterIndex;
}

juce::StringArray TempoSyncer::getTempoNames()
{
    juce::StringArray names;

    for (int i = 0; i < NumTempos; ++i)
        names.add(tempo_syncer_detail::table[i].name);

    return names;
}

double TempoSyncer::getTempoInSamples(double bpm, double sampleRate, int tempoIndex)
{
    // The float factor selects the other overload; an int argument would call this one again.
    return getTempoInSamples(bpm, sampleRate, getTempoFactor(tempoIndex));
}

double TempoSyncer::getTempoInSamples(double bpm, double sampleRate, float tempoFactor)
{
    // At 120 bpm, factor 1 and 44100 Hz this gives 0.5 x 1 x 44100 = 22050 samples.
    return 60.0 / tempo_syncer_detail::bpmOrDefault(bpm) * static_cast<double>(tempoFactor) * sampleRate;
}

float TempoSyncer::getTempoInMilliSeconds(double bpm, int tempoIndex)
{
    // Narrowed before the zero test, so a bpm too small for a float also becomes 120.
    const float b = tempo_syncer_detail::bpmOrDefault(static_cast<float>(bpm));
    return 60.0f / b * getTempoFactor(tempoIndex) * 1000.0f;
}

float TempoSyncer::getTempoInHertz(double bpm, int tempoIndex)
{
    const float b = tempo_syncer_detail::bpmOrDefault(static_cast<float>(bpm));
    return 1.0f / (60.0f / b * getTempoFactor(tempoIndex));
}

int TempoSyncer::getNearestTempoIndex(double bpm, double milliSeconds)
{
    const float b = tempo_syncer_detail::bpmOrDefault(static_cast<float>(bpm));
    const float t = static_cast<float>(milliSeconds);

    int best = -1;
    float smallest = 200000.0f;

    for (int i = 0; i < NumTempos; ++i)
    {
        // At 120 bpm and 400 ms, "1/4T" (333.3 ms) is 66.7 away and "1/8D" (375 ms) is 25 away, so
        // index 7 wins.
        const float length = 60.0f / b * tempo_syncer_detail::table[i].factor * 1000.0f;
        const float difference = std::abs(length - t);

        if (difference < smallest)
        {
            best = i;
            smallest = difference;
        }
    }

    // A NaN time or bpm fails each comparison above and also ends here.
    return best == -1 ? QuarterIndex : best;
}

} // namespace runa
