#include "ui/data/SamplerSoundWaveform.h"

#include "modules/sampler/ModulatorSampler.h"
#include "ui/data/VariantBuffer.h"

namespace runa
{

namespace
{

// the longest audio read for display
constexpr int maxLength = 1 << 24;

// a silent stand-in for audio that cannot be read holds at most this many
// samples, at a rate lowered so that it lasts as long as the sound
constexpr int maxSilentSamples = 1 << 16;

int getIntProperty(const ModulatorSamplerSound& s, const char* id)
{
    const auto v = s.getSampleProperty(id);
    return v.isVoid() ? 0 : static_cast<int>(v);
}

} // namespace

SamplerSoundWaveform::SamplerSoundWaveform(ModulatorSampler* s) : sampler(s)
{
    for (int i = 0; i < numAreas; ++i)
        addArea(i);

    setColour(0, juce::Colour(0xff555555));
    setOpaque(true);
}

SamplerSoundWaveform::~SamplerSoundWaveform() = default;

void SamplerSoundWaveform::setSoundToDisplay(ModulatorSamplerSound* s)
{
    currentSound = s;

    juce::var left, right;
    sampleRate = 0.0;
    double thumbnailRate = 0.0;

    if (s != nullptr)
    {
        const auto fileName = s->getPropertyAsString("FileName");
        std::unique_ptr<juce::AudioFormatReader> reader;

        if (juce::File::isAbsolutePath(fileName))
            reader.reset(getFormatManager().createReaderFor(juce::File(fileName)));

        if (reader != nullptr && reader->lengthInSamples > 0 && reader->lengthInSamples <= maxLength)
        {
            const int n = static_cast<int>(reader->lengthInSamples);
            auto* l = new juce::VariantBuffer(n);
            auto* r = reader->numChannels > 1 ? new juce::VariantBuffer(n) : nullptr;
            left = juce::var(l);

            if (r != nullptr)
                right = juce::var(r);

            float* channels[2] = {l->getWritePointer(), r != nullptr ? r->getWritePointer() : nullptr};
            reader->read(channels, r != nullptr ? 2 : 1, 0, n);
            sampleRate = reader->sampleRate;
        }
        else
        {
            const int n = juce::jlimit(1, maxLength, getIntProperty(*s, "SampleEnd"));
            const int factor = (n + maxSilentSamples - 1) / maxSilentSamples;
            left = juce::var(new juce::VariantBuffer((n + factor - 1) / factor));
            sampleRate = 44100.0;
            thumbnailRate = sampleRate / factor;
        }
    }

    getThumbnail().setBuffer(thumbnailRate > 0.0 ? thumbnailRate : sampleRate, left, right, true);
    updateRanges(nullptr);
    repaint();
}

void SamplerSoundWaveform::updateRanges(SampleArea* areaToSkip)
{
    auto* s = currentSound.get();

    const auto set = [](SampleArea* a, juce::Range<int> r)
    {
        if (a != nullptr)
        {
            a->setSampleRange(r);
            a->repaint();
        }
    };

    if (s == nullptr)
    {
        for (int i = 0; i < numAreas; ++i)
            set(getSampleArea(i), {});
    }
    else
    {
        const int start = getIntProperty(*s, "SampleStart");
        int end = getIntProperty(*s, "SampleEnd");

        if (end <= 0)
            end = getTotalSampleAmount();

        const int loopStart = getIntProperty(*s, "LoopStart");
        const bool loopOn = static_cast<bool>(s->getSampleProperty("LoopEnabled"));

        set(getSampleArea(PlayArea), {start, juce::jmax(start, end)});
        set(getSampleArea(SampleStartArea), {start, start + juce::jmax(0, getIntProperty(*s, "SampleStartMod"))});
        set(getSampleArea(LoopArea), {loopStart, juce::jmax(loopStart, getIntProperty(*s, "LoopEnd"))});
        set(getSampleArea(LoopCrossfadeArea),
            {juce::jmax(0, loopStart - juce::jmax(0, getIntProperty(*s, "LoopXFade"))), loopStart});

        if (reducedInteraction)
        {
            getSampleArea(LoopArea)->setVisible(loopOn);
            getSampleArea(LoopCrossfadeArea)->setVisible(loopOn);
        }
    }

    refreshSampleAreaBounds(areaToSkip);
}

void SamplerSoundWaveform::paint(juce::Graphics& g)
{
    if (isOpaque())
        g.fillAll(findColour(0));
}

void SamplerSoundWaveform::mouseMove(const juce::MouseEvent& e)
{
    if (!reducedInteraction)
        AudioDisplayComponent::mouseMove(e);
}

} // namespace runa
