// Every setting of the interface changes what the plug-in plays or shows:
// a fresh plug-in per render, so that the renders repeat exactly.

#include "frontend/LockHelpers.h"
#include "frontend/plugin/FrontendFactory.h"
#include "frontend/plugin/FrontendProcessor.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "product/engine/ParameterTable.h"
#include "product/node/PackedParameter.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/ScopedConfigHome.h"
#include "tests/product/violin/ModelBankWriter.h"
#include "tools/GuitarPhrase.h"
#include "ui/data/SliderPackData.h"
#include "weavenet/hardcoded/HardcodedMasterFX.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace runa
{
namespace
{

/** What one render gave: the output and the display values after it. */
struct Render
{
    juce::AudioBuffer<float> audio;
    float display[14] = {};
};

void runLoop(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

/** A setting moved to a value: row index and value. */
using Moves = std::vector<std::pair<int, double>>;

/** A held string that steps up two semitones without a new pluck after a
    second (a slur), and stops after another second. */
void renderSlur(juce::AudioBuffer<float>& audio)
{
    audio.setSize(2, 48000 * 3);
    double phase = 0.0;

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double frequency = i < 48000 ? 196.0 : 220.0;
        phase += 2.0 * juce::MathConstants<double>::pi * frequency / 48000.0;
        const auto x = i < 96000 ? static_cast<float>(0.3 * std::sin(phase) + 0.08 * std::sin(2.0 * phase)) : 0.0f;
        audio.setSample(0, i, x);
        audio.setSample(1, i, x);
    }
}

/** The opening of the guitar phrase (or a slur) through a fresh plug-in, with
    settings moved first. */
Render renderWith(const Moves& moves, bool slur = false)
{
    Render result;
    std::unique_ptr<FrontendProcessor> fp(dynamic_cast<FrontendProcessor*>(createFrontendProcessor(nullptr, nullptr)));

    if (fp == nullptr)
        return result;

    // what a host's first use does: the interface compiles
    fp->compileDeferredScripts();

    auto* midiChain = fp->getMainSynthChain()->getMidiProcessorChain()->getHandler();
    auto* ui = dynamic_cast<JavascriptMidiProcessor*>(midiChain->getProcessor(0));
    auto* fx =
        dynamic_cast<HardcodedMasterFX*>(fp->getMainSynthChain()->getEffectChain()->getHandler()->getProcessor(0));

    if (ui == nullptr || fx == nullptr || !ui->isCompiledOk())
        return result;

    // the start values and the restored ones reach the engine first: no send for 150 ms
    auto last = fx->getAttribute(0);

    for (int quiet = 0, wait = 0; quiet < 15 && wait < 500; ++wait)
    {
        runLoop(10);
        quiet = fx->getAttribute(0) == last ? quiet + 1 : 0;
        last = fx->getAttribute(0);
    }

    for (const auto& [index, value] : moves)
    {
        {
            const LockHelpers::SafeLock sl(fp.get(), LockHelpers::Type::ScriptLock);
            const auto i = juce::String(index);
            ui->getScriptEngine()->runCode("QO_CONTROLS[" + i + "].setValue(qoControlValue(" + i + ", " +
                                           juce::String(value, 6) + ")); QO_CONTROLS[" + i + "].changed();");
        }

        // the control's callback sends the setting on the script side
        const auto& row = quarnorvel::ParameterTable::rows[index];
        int sent = -1;
        double decoded = 0.0;

        for (int wait = 0; wait < 400; ++wait)
        {
            runLoop(5);

            if (project::PackedParameter::decode(fx->getAttribute(0), sent, decoded) && sent == index &&
                std::abs(decoded - value) <= (row.max - row.min) / 1000.0)
                break;
        }
    }

    fp->prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> block(2, 256);
    juce::MidiBuffer midi;

    // silence until the chosen instrument is loaded (display slots 13 and 6): the
    // loader first looks for the bank ("NOT FOUND"), then loads it, then "READY"
    auto instrument = 0.0f;

    for (const auto& [index, value] : moves)
        if (index == quarnorvel::ViolinInstrument)
            instrument = static_cast<float>(value);

    const auto* display = fx->getSliderPack(0);

    int waited = 0;

    for (; waited < 1000 && (display->getValue(13) != instrument || display->getValue(6) != 2.0f); ++waited)
    {
        block.clear();
        fp->processBlock(block, midi);
        runLoop(10);
    }

    // the room's modulation runs freely through the silence: the same number of
    // silent blocks before every render, however long the load took
    for (; waited < 1000; ++waited)
    {
        block.clear();
        fp->processBlock(block, midi);
    }

    if (slur)
        renderSlur(result.audio);
    else
    {
        GuitarPhrase::renderStereo(48000.0, result.audio);
        result.audio.setSize(2, 48000 * 3, true);
    }

    for (int pos = 0; pos + 256 <= result.audio.getNumSamples(); pos += 256)
    {
        juce::AudioBuffer<float> view(result.audio.getArrayOfWritePointers(), 2, pos, 256);
        fp->processBlock(view, midi);
    }

    for (int slot = 0; slot < 14; ++slot)
        result.display[slot] = fx->getSliderPack(0)->getValue(slot);

    return result;
}

double difference(const Render& a, const Render& b)
{
    double sum = 0.0;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.audio.getNumSamples(); ++i)
        {
            const double d = a.audio.getSample(c, i) - b.audio.getSample(c, i);
            sum += d * d;
        }

    return std::sqrt(sum / (2.0 * a.audio.getNumSamples()));
}

bool displayDiffers(const Render& a, const Render& b)
{
    for (int slot = 0; slot < 14; ++slot)
        if (a.display[slot] != b.display[slot])
            return true;

    return false;
}

TEST(InterfaceSettings, EachSettingChangesTheOutputOrTheDisplay)
{
    test::ScopedConfigHome home;

    // a violin bank of looped sines, so that the sampled voice plays
    const auto folder = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                            .getChildFile("Quarn Weald")
                            .getChildFile("QuarnOrvel");
    ASSERT_TRUE(folder.createDirectory());
    quarnorvel::ModelBankWriter writer;
    writer.sampleRate = 48000;

    for (int note = 40; note <= 88; note += 3)
        writer.recordings.push_back(quarnorvel::ModelBankWriter::sine(
            note, 0, 12000, 440.0 * std::pow(2.0, (note - 69) / 12.0), writer.sampleRate, 0.4));

    ASSERT_TRUE(writer.writeFile(folder.getChildFile("violin.qob").getFullPathName().toStdString()));

    const auto reference = renderWith({});
    ASSERT_EQ(reference.audio.getNumSamples(), 48000 * 3);
    ASSERT_EQ(reference.display[6], 2.0f) << "the bank is ready";
    const auto again = renderWith({});
    ASSERT_EQ(difference(reference, again), 0.0) << "renders repeat";
    ASSERT_FALSE(displayDiffers(reference, again));

    using namespace quarnorvel;

    // glides are heard on slurred steps, which the plucked phrase lacks, and
    // releases once a held note ends
    const std::set<int> slurred = {ViolinGlide, ViolinRelease};

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto& row = ParameterTable::rows[i];
        const bool slur = slurred.count(i) != 0;
        const auto base = slur ? renderWith({}, true) : reference;

        // to the end of the range farther from the default
        const auto value = row.defaultValue - row.min < row.max - row.defaultValue ? row.max : row.min;
        const auto moved = renderWith({{i, value}}, slur);
        ASSERT_EQ(moved.audio.getNumSamples(), base.audio.getNumSamples()) << row.name;
        EXPECT_TRUE(difference(base, moved) > 1.0e-4 || displayDiffers(base, moved)) << row.name << " at " << value;
    }
}

} // namespace
} // namespace runa
