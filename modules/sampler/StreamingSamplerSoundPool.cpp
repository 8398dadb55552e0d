/*
 * Gives each pool a format manager holding JUCE's basic formats and RLAC, offers one shared
 * manager to sounds without a pool, and keeps an atomic count of open files.
 */
#include "modules/sampler/StreamingSamplerSoundPool.h"

#include "modules/sampler/RunaLosslessAudioFormat.h"

namespace runa
{

namespace
{
void registerStreamingFormats(juce::AudioFormatManager& m)
{
    m.registerBasicFormats();
    // The manager takes ownership of the format; false keeps it from becoming the default one.
    m.registerFormat(new RunaLosslessAudioFormat(), false);
}
} // namespace

StreamingSamplerSoundPool::StreamingSamplerSoundPool()
{
    registerStreamingFormats(afm);
}

StreamingSamplerSoundPool::~StreamingSamplerSoundPool()
{
    masterReference.clear();
}

void StreamingSamplerSoundPool::increaseNumOpenFileHandles()
{
    numOpenFileHandles.fetch_add(1);
}

void StreamingSamplerSoundPool::decreaseNumOpenFileHandles()
{
    auto n = numOpenFileHandles.load();

    // A failed exchange reloads n, so the zero test runs again on the newest count.
    while (n > 0 && !numOpenFileHandles.compare_exchange_weak(n, n - 1))
    {
    }
}

juce::AudioFormatManager& StreamingSamplerSoundPool::getDefaultFormatManager()
{
    // only read after it is filled, so every thread shares it
    static juce::AudioFormatManager* m = []
    {
        auto* fm = new juce::AudioFormatManager();
        registerStreamingFormats(*fm);
        return fm;
    }();

    return *m;
}

} // namespace runa
