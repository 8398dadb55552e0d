#include "product/engine/Engine.h"

#include "product/dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{

namespace
{
/** Samples from one hand-over of the settings to the next. */
constexpr int refreshInterval = 32;

/** One input sample folded to mono: the sum of the channels as the dry path
    plays it, and the same sum with each channel within a limit, which is all
    the voices, their followers and the meters hear. A sum that is not finite
    (a NaN, an infinity, or two channels near the float limit) is silence in
    both. */
struct FoldedSample
{
    float hot;
    float bounded;
};

inline FoldedSample foldToMono(float left, float right, float limit) noexcept
{
    const float sum = left + right;

    if (!std::isfinite(sum))
        return {0.0f, 0.0f};

    return {sum, std::clamp(left, -limit, limit) + std::clamp(right, -limit, limit)};
}
} // namespace

Engine::Engine()
{
    for (int i = 0; i < numSettings; ++i)
        settings[i].store(ParameterTable::rows[i].defaultValue, std::memory_order_relaxed);
}

Engine::~Engine()
{
    mono = {};
    dryMono = {};
    voiceLeft = {};
    voiceRight = {};
    bowOutput = {};
}

void Engine::setParameter(int index, double value) noexcept
{
    if (index >= 0 && index < numSettings)
        settings[index].store(value, std::memory_order_relaxed);
}

double Engine::getParameter(int index) const noexcept
{
    return index >= 0 && index < numSettings ? setting(index) : 0.0;
}

double Engine::softClip(double y) noexcept
{
    const double a = std::abs(y);

    if (a > 1.0)
        return (y < 0.0 ? -1.0 : 1.0) * (1.0 + 0.25 * std::tanh(4.0 * (a - 1.0)));

    return y;
}

void Engine::roomMixGains(double m, double& unroomed, double& wet) noexcept
{
    unroomed = std::min(1.0, 2.0 * (1.0 - m));
    wet = 0.9 * std::min(1.0, 2.0 * m);
}

double Engine::bowMixTarget() const noexcept
{
    return setting(BowOn) > 0.5 ? std::min(1.0, 2.0 * (1.0 - setting(Blend))) : 0.0;
}

double Engine::violinMixTarget() const noexcept
{
    return setting(ViolinOn) > 0.5 ? std::min(1.0, 2.0 * setting(Blend)) : 0.0;
}

double Engine::outputGainTarget() const noexcept
{
    return std::pow(10.0, (setting(OutVolume) + setting(Trim)) / 20.0);
}

void Engine::setReferenceKernels(bool useReference) noexcept
{
    referenceKernels = useReference;
    bow.setReferenceKernels(useReference);
    player->setReferenceKernels(useReference);
    room.setReferenceKernels(useReference);
}

void Engine::growWorkArrays(int n)
{
    if (n <= 0)
        return;

    const auto size = static_cast<std::size_t>(n);

    // mono's size is what processBlock() trusts, so it grows last: a failed
    // allocation never leaves the voice arrays shorter than it
    if (mono.size() < size)
    {
        voiceLeft.resize(size);
        voiceRight.resize(size);
        bowOutput.resize(size);
        dryMono.resize(size);
        mono.resize(size);
    }
}

void Engine::reserveBlockSize(int maximumBlockSize)
{
    growWorkArrays(maximumBlockSize);
    player->reserveBlockSize(maximumBlockSize);
}

void Engine::prepare(double fs, int maximumBlockSize)
{
    growWorkArrays(maximumBlockSize);

    // Every part as in a new engine, so that a host's new prepare (before an
    // export, say) sounds as a new instance does: nothing of what played
    // before is heard, and no phase, noise sequence or tracking state goes on.
    bow = BowSection();
    player = player->afresh();
    room = RoomProcessor();

    for (auto& shelf : toneShelves)
        shelf = Biquad();

    for (auto* f : {&inputFollower, &outputFollower, &bowFollower, &violinFollower})
        *f = LevelFollower();

    std::fill(std::begin(displayValues), std::end(displayValues), 0.0f);
    refreshCountdown = 0;
    abandonedInstrument = -1;

    sampleRate = fs;
    bow.prepare(fs);
    player->prepare(fs, maximumBlockSize);
    room.prepare(fs);
    setReferenceKernels(referenceKernels);

    for (auto* f : {&inputFollower, &outputFollower, &bowFollower, &violinFollower})
        f->setTimes(0.01, 0.3, fs);

    for (auto* s : {&inputGain, &outputGain, &bowMix, &violinMix, &dryMix, &roomMix})
        s->coefficient = timeCoefficient(0.015, fs);

    lastTone = 99.0;
    refreshParameters();
    snapSmoothers();
    resting = true;
}

void Engine::snapSmoothers() noexcept
{
    inputGain.value = std::pow(10.0, setting(InGain) / 20.0);
    outputGain.value = outputGainTarget();
    bowMix.value = bowMixTarget();
    violinMix.value = violinMixTarget();
    dryMix.value = setting(Dry);
    roomMix.value = setting(RoomMix);
}

int Engine::skipSilence(float* left, float* right, int n) noexcept
{
    int first = 0;

    // a non-finite input counts as silence, as the mono fold takes it
    while (first < n && !(std::isfinite(left[first] + right[first]) && left[first] + right[first] != 0.0f))
    {
        left[first] = 0.0f;
        right[first] = 0.0f;
        ++first;
    }

    // the loader hears of an instrument chosen meanwhile; the smoothers
    // stand at their targets as after a prepare
    refreshParameters();
    snapSmoothers();

    if (first < n)
    {
        // the first sample that sounds refreshes, as the first one after a
        // prepare does, and the shelves are designed for the tone of now
        resting = false;
        refreshCountdown = 0;
        lastTone = 99.0;
        // the silent room starts at its size, not gliding from the last one
        room.jumpToSettings();
    }

    return first;
}

void Engine::refreshParameters() noexcept
{
    bow.setAttackMs(setting(BowAttack));
    bow.setSensitivity(setting(BowSensitivity));
    bow.setSustain(setting(BowSustain));
    bow.setBodyAmount(setting(BowBody));
    bow.setRosin(setting(BowRosin));
    bow.setVibratoDepth(setting(BowVibrato));
    bow.setVibratoRate(setting(BowRate));
    bow.setOnsetGateDb(setting(ViolinGate) - 10.0);

    player->setGateDb(setting(ViolinGate));
    player->setDynamicsAmount(setting(ViolinDynamics));
    player->setSustain(setting(ViolinSustain));
    player->setAttackMs(setting(ViolinAttack));
    player->setReleaseMs(setting(ViolinRelease));
    player->setGlideMs(setting(ViolinGlide));
    player->setOctave(static_cast<int>(std::lround(setting(ViolinOctave))) - 1);
    player->setBendEnabled(setting(ViolinBend) > 0.5);
    player->setExtraVibrato(setting(ViolinVibrato));
    player->setRequestedInstrument(static_cast<int>(std::lround(setting(ViolinInstrument))));

    room.setType(2, setting(RoomDecay), setting(RoomSize), 22.0, 0.5, 0.25, 0.55, 0.0, false);

    const double tone = setting(Tone);

    if (std::abs(tone - lastTone) > 0.0001)
    {
        lastTone = tone;
        const double fs = sampleRate;
        const double low = std::min(700.0, 0.45 * fs);
        const double high = std::min(1800.0, 0.45 * fs);
        toneShelves[LowLeft].design(Biquad::LowShelf, fs, low, 0.6, -tone / 2.0);
        toneShelves[LowRight].design(Biquad::LowShelf, fs, low, 0.6, -tone / 2.0);
        toneShelves[HighLeft].design(Biquad::HighShelf, fs, high, 0.6, tone);
        toneShelves[HighRight].design(Biquad::HighShelf, fs, high, 0.6, tone);
    }
}

void Engine::waitForRequestedBank() noexcept
{
    const int instrument = static_cast<int>(std::lround(setting(ViolinInstrument)));
    player->setRequestedInstrument(instrument);

    if (instrument == abandonedInstrument)
        return;

    abandonedInstrument = player->getLoader().waitForRequest(bankWaitMs) ? -1 : instrument;
}

QUARNORVEL_WIDE_VECTORS void Engine::processBlock(float* left, float* right, int n)
{
    n = std::max(0, n);

    if (nonRealtime)
        waitForRequestedBank();

    if (resting && n > 0)
    {
        const int first = skipSilence(left, right, n);
        left += first;
        right += first;
        n -= first;

        if (n == 0)
        {
            // the bank's notes for the display; nothing else moves
            player->processBlock(mono.data(), voiceLeft.data(), voiceRight.data(), 0);
            publishDisplayValues();
            return;
        }
    }

    // only a host that breaks its maximum block size gets here with a longer block
    if (static_cast<std::size_t>(n) > mono.size())
        growWorkArrays(n);

    double* const m = mono.data();
    double* const dry = dryMono.data();
    const bool reference = referenceKernels;

    // the settings' targets, once per block (the reference works them out per sample)
    const double inputTarget = std::pow(10.0, setting(InGain) / 20.0);

    for (int i = 0; i < n; ++i)
    {
        const double g = inputGain.process(reference ? std::pow(10.0, setting(InGain) / 20.0) : inputTarget);

        // Each channel within full scale for the voices, or above it by as
        // much as the gain lowers it: what they hear never exceeds full
        // scale, or full scale after the gain, so a hot sample leaves no held
        // peak, follower or filter state that the hottest ordinary playing
        // would not, and the input gain still brings a hot input down before it.
        const float limit = static_cast<float>(std::max(1.0, 1.0 / g));
        const FoldedSample folded = foldToMono(left[i], right[i], limit);
        m[i] = static_cast<double>(folded.bounded) * 0.5 * g;
        dry[i] = static_cast<double>(folded.hot) * 0.5 * g;
    }

    player->processBlock(m, voiceLeft.data(), voiceRight.data(), n);

    const double* const frequencies = player->getTrackedFrequencies();
    const double* const vl = voiceLeft.data();
    const double* const vr = voiceRight.data();

    double bowTarget = bowMixTarget();
    double violinTarget = violinMixTarget();
    const double roomMixTarget = setting(RoomMix);
    const double dryTarget = setting(Dry);
    const double outputTarget = outputGainTarget();

    double* const bowOut = bowOutput.data();

    for (int start = 0; start < n;)
    {
        if (refreshCountdown <= 0)
        {
            refreshParameters();
            refreshCountdown = refreshInterval - 1;
        }
        else
        {
            --refreshCountdown;
        }

        // the samples up to the next refresh share the settings
        const int count = std::min(n - start, refreshCountdown + 1);
        refreshCountdown -= count - 1;
        bow.processBlock(m + start, frequencies + start, bowOut + start, count);

        // the voices, the blend and the tone, then the room, then the output
        double toneLeft[refreshInterval], toneRight[refreshInterval], roomLeft[refreshInterval],
            roomRight[refreshInterval];

        for (int j = 0; j < count; ++j)
        {
            const int i = start + j;
            const double bowSample = bowOut[i];

            if (reference)
            {
                bowTarget = bowMixTarget();
                violinTarget = violinMixTarget();
            }

            const double bm = bowMix.process(bowTarget);
            const double vm = violinMix.process(violinTarget);

            const double b = bm * bowSample;
            const double l = vm * vl[i] + b;
            const double r = vm * vr[i] + b;

            bowFollower.process(std::abs(b));
            violinFollower.process(vm * std::max(std::abs(vl[i]), std::abs(vr[i])));

            toneLeft[j] = toneShelves[HighLeft].process(toneShelves[LowLeft].process(l));
            toneRight[j] = toneShelves[HighRight].process(toneShelves[LowRight].process(r));
        }

        room.processBlock(toneLeft, toneRight, roomLeft, roomRight, count);

        for (int j = 0; j < count; ++j)
        {
            const int i = start + j;
            double unroomed, wet;
            roomMixGains(roomMix.process(reference ? setting(RoomMix) : roomMixTarget), unroomed, wet);

            const double d = dryMix.process(reference ? setting(Dry) : dryTarget);
            const double gain = outputGain.process(reference ? outputGainTarget() : outputTarget);

            double outLeft = softClip((unroomed * toneLeft[j] + wet * roomLeft[j] + d * dry[i]) * gain);
            double outRight = softClip((unroomed * toneRight[j] + wet * roomRight[j] + d * dry[i]) * gain);

            // a room that turned non-finite starts again from silence
            if (!std::isfinite(outLeft) || !std::isfinite(outRight))
            {
                room.reset();
                outLeft = 0.0;
                outRight = 0.0;
            }

            left[i] = static_cast<float>(outLeft);
            right[i] = static_cast<float>(outRight);

            inputFollower.process(std::abs(m[i]));
            outputFollower.process(std::max(std::abs(outLeft), std::abs(outRight)));
        }

        start += count;
    }

    publishDisplayValues();
}

void Engine::publishDisplayValues() noexcept
{
    displayValues[InputDb] = static_cast<float>(20.0 * std::log10(inputFollower.value + 1e-9));
    displayValues[OutputDb] = static_cast<float>(20.0 * std::log10(outputFollower.value + 1e-9));
    displayValues[Note] = static_cast<float>(player->getDisplayedNote());
    displayValues[Confidence] = static_cast<float>(player->getConfidenceDisplay());
    displayValues[Dynamics] = static_cast<float>(player->getDynamicsDisplay());
    displayValues[Swell] = static_cast<float>(bow.getSwellDisplay());
    const auto bankStatus = player->getLoader().getStatus();
    displayValues[BankState] = static_cast<float>(bankStatus.state);
    displayValues[BowDb] = static_cast<float>(20.0 * std::log10(bowFollower.value + 1e-9));
    displayValues[ViolinDb] = static_cast<float>(20.0 * std::log10(violinFollower.value + 1e-9));
    displayValues[Voices] = static_cast<float>(player->getVoiceCount());
    displayValues[Cents] = static_cast<float>(player->getBendDisplay());
    displayValues[LowestNote] = static_cast<float>(player->getLowestNote());
    displayValues[HighestNote] = static_cast<float>(player->getHighestNote());
    displayValues[Instrument] = static_cast<float>(bankStatus.instrument);
}

} // namespace quarnorvel
