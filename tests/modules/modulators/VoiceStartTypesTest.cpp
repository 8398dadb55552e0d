/*
 * Checks the modulators that give a voice one value when it starts. Most tests take the same path:
 * build a modulator on the fixture's mc, set attributes or a table, send a note-on through
 * handleEvent and then read startVoice, which answers from that note. The event has to come first,
 * since the value depends on its note number or velocity. Tables are flattened to one constant so
 * that a result shows which table was read, whatever the input was. Other tests place a modulator
 * in a chain, carry its state over in a value tree or link it to data owned by another processor.
 */
#include "modules/modulators/ArrayModulator.h"
#include "modules/modulators/ConstantModulator.h"
#include "modules/modulators/KeyModulator.h"
#include "modules/modulators/ModulatorTableTexts.h"
#include "modules/modulators/RandomModulator.h"
#include "modules/modulators/VelocityModulator.h"
#include "modules/modulators/VoiceStartModulatorFactoryType.h"
#include "tests/modules/modulators/TestModulators.h"

#include <cmath>

namespace runa
{
namespace test
{
namespace
{

using VoiceStartTypes = ModulationTest;

/** Makes the table a flat line at y. */
void flatten(Table& t, float y)
{
    // Both ends of the x range 0 to 1 get the same y, so there is nothing to interpolate and each
    // lookup gives y for whatever note, velocity or random number goes in.
    juce::Array<Table::CurvePoint> points;
    points.add({0.0f, y, 0.5f});
    points.add({1.0f, y, 0.5f});
    t.replacePoints(points);
}

TEST_F(VoiceStartTypes, VelocityValue)
{
    // The three flags are floats, as setAttribute takes them, so a case can also try values
    // between 0 and 1.
    struct Case
    {
        const char* name;
        int velocity;
        float inverted, useTable, decibel;
        float expected;
    };

    // Velocity 0 to 127 is spread over -100 to 0 dB. Velocity 64 lands at about -49.6 dB, a gain
    // of about 0.0033, far from the 0.504 of the linear mode.
    const float halfVelocityDb = std::pow(10.0f, (64.0f / 127.0f * 100.0f - 100.0f) / 20.0f);

    // The flags switch at different points: Inverted and UseTable need exactly 1, so 0.9 leaves
    // them off, while DecibelMode is on from 0.5, so 0.5 counts and 0.4 does not.
    for (const auto& c :
         {Case{"full velocity", 127, 0, 0, 0, 1.0f}, Case{"full velocity in dB is 0 dB", 127, 0, 0, 1, 1.0f},
          Case{"velocity 64 in dB", 64, 0, 0, 1, halfVelocityDb},
          Case{"velocity 0 in dB is silent", 0, 0, 0, 0.5f, 0.0f}, Case{"inverted", 0, 1, 0, 0, 1.0f},
          Case{"inverted only at exactly 1", 0, 0.9f, 0, 0, 0.0f}, Case{"through the table", 100, 0, 1, 0, 0.25f},
          Case{"the table only at exactly 1", 127, 0, 0.9f, 0, 1.0f},
          Case{"decibel mode below 0.5 is off", 64, 0, 0, 0.4f, 64.0f / 127.0f}})
    {
        VelocityModulator m(mc.get(), "V", NumVoices, Modulation::GainMode);
        // The table is flat in each case, but 0.25 may show up only where UseTable is on.
        flatten(*m.getTableUnchecked(0), 0.25f);

        const auto none = dispatch::DispatchType::dontSendNotification;
        m.setAttribute(VelocityModulator::Inverted, c.inverted, none);
        m.setAttribute(VelocityModulator::UseTable, c.useTable, none);
        m.setAttribute(VelocityModulator::DecibelMode, c.decibel, none);

        m.handleEvent(noteOn(60, c.velocity));
        EXPECT_NEAR(m.startVoice(0), c.expected, 1e-4f) << c.name;
    }

    VelocityModulator m(mc.get(), "V", NumVoices, Modulation::GainMode);
    // An index that is not a parameter of this modulator reads as 0.
    EXPECT_EQ(m.getAttribute(7), 0.0f);
    // The middle of the axis is 0.5 * 127 = 63.5, which is shown rounded up to 64.
    EXPECT_EQ(m.getTableUnchecked(0)->formatX(0.5f), "64") << "the x axis shows MIDI values";

    // a linked table is used at once and shows MIDI values too
    LookupTableProcessor shared(mc.get(), 1);
    auto* sharedTable = shared.getTableUnchecked(0);
    flatten(*sharedTable, 0.8f);
    m.linkTo(kolt::ExternalData::DataType::Table, shared, 0, 0);
    // The same pointer comes back, so the modulator works on the shared table itself and not on a
    // copy of it.
    EXPECT_EQ(m.getTableUnchecked(0), sharedTable);
    EXPECT_EQ(sharedTable->formatX(0.5f), "64");
    m.setAttribute(VelocityModulator::UseTable, 1.0f, dispatch::DispatchType::dontSendNotification);
    // Velocity 30 alone would give about 0.24, so a result of 0.8 can only come from the linked
    // table.
    m.handleEvent(noteOn(60, 30));
    EXPECT_NEAR(m.startVoice(0), 0.8f, 1e-5f);
}

TEST_F(VoiceStartTypes, KeyAndRandomValues)
{
    KeyModulator key(mc.get(), "K", NumVoices, Modulation::GainMode);
    key.handleEvent(noteOn(64));
    // The tolerance of 0.002 is smaller than the step between two notes, 1 / 127 or about 0.008,
    // so a neighbouring note would still fail.
    EXPECT_NEAR(key.startVoice(0), 64.0f / 127.0f, 2e-3f) << "the default table is a straight line";

    flatten(*key.getTableUnchecked(0), 0.3f);
    key.handleEvent(noteOn(10));
    EXPECT_NEAR(key.startVoice(1), 0.3f, 1e-5f);
    EXPECT_EQ(key.getTableUnchecked(0)->formatX(60.0f / 127.0f), "C3");

    RandomModulator random(mc.get(), "R", NumVoices, Modulation::GainMode);
    // Here an unknown index reads as -1, unlike the 0 that VelocityModulator gives.
    EXPECT_EQ(random.getAttribute(3), -1.0f);

    std::vector<float> values;

    for (int i = 0; i < 4; ++i)
    {
        random.handleEvent(noteOn(60));
        values.push_back(random.startVoice(i));
        EXPECT_GE(values.back(), 0.0f);
        EXPECT_LE(values.back(), 1.0f);
    }

    // Random values may repeat by chance, so the test fails only if all four are the same.
    EXPECT_FALSE(values[0] == values[1] && values[1] == values[2] && values[2] == values[3]);

    flatten(*random.getTableUnchecked(0), 0.6f);
    // Unlike the velocity flag, which needs exactly 1, this one takes 0.1 as on and reads back as
    // 1.
    random.setAttribute(RandomModulator::UseTable, 0.1f, dispatch::DispatchType::dontSendNotification);
    EXPECT_EQ(random.getAttribute(RandomModulator::UseTable), 1.0f) << "any value but 0 switches it on";
    random.handleEvent(noteOn(60));
    EXPECT_NEAR(random.startVoice(0), 0.6f, 1e-5f);
}

TEST_F(VoiceStartTypes, ConstantValueByChainMode)
{
    struct Case
    {
        const char* name;
        int mode;
        float expected;
    };

    // in a gain chain with intensity 1 the value 0 is a factor of 0
    for (const auto& c :
         {Case{"gain chain", Modulation::GainMode, 0.0f}, Case{"pitch chain", Modulation::PitchMode, 1.0f},
          Case{"pan chain", Modulation::PanMode, 1.0f}})
    {
        auto chain = makeChain(c.mode);
        // The test never deletes m once it is handed to the chain's handler, and it reads m only
        // while chain is still in scope.
        auto* m = new ConstantModulator(mc.get(), "C", NumVoices, c.mode);
        m->setIntensity(1.0f);
        m->setBipolar(false);
        chain->getHandler()->add(m, nullptr);

        // The event and the voice start go to the chain, which passes them on to m. Voice 3 is
        // used in both calls, because start values are kept per voice.
        chain->handleEvent(noteOn(60));
        chain->startVoice(3);
        EXPECT_FLOAT_EQ(m->getVoiceStartValue(3), c.expected) << c.name;

        if (c.mode == Modulation::GainMode)
        {
            EXPECT_FLOAT_EQ(chain->getConstantVoiceValue(3), 0.0f) << c.name;
        }
    }
}

TEST_F(VoiceStartTypes, RandomSeedsRepeatTheirSequence)
{
    RandomModulator a(mc.get(), "R", NumVoices, Modulation::GainMode);
    RandomModulator b(mc.get(), "R", NumVoices, Modulation::GainMode);
    a.setRandomSeed(1234);
    b.setRandomSeed(1234);

    // Both modulators must draw the same number of values to stay in step, so each pass sends one
    // note and starts one voice on a and on b. The results are compared exactly, with no
    // tolerance.
    for (int i = 0; i < 8; ++i)
    {
        a.handleEvent(noteOn(60));
        b.handleEvent(noteOn(60));
        EXPECT_EQ(a.startVoice(i), b.startVoice(i)) << i;
    }
}

TEST_F(VoiceStartTypes, StateKeepsFlagsAndTables)
{
    VelocityModulator source(mc.get(), "V", NumVoices, Modulation::PitchMode);
    flatten(*source.getTableUnchecked(0), 0.4f);
    source.setAttribute(VelocityModulator::UseTable, 1.0f, dispatch::DispatchType::dontSendNotification);
    source.setAttribute(VelocityModulator::Inverted, 1.0f, dispatch::DispatchType::dontSendNotification);
    source.setBipolar(false);

    VelocityModulator target(mc.get(), "V", NumVoices, Modulation::PitchMode);
    target.loadFromValueTree(source.saveToValueTree());

    EXPECT_EQ(target.getAttribute(VelocityModulator::UseTable), 1.0f);
    EXPECT_EQ(target.getAttribute(VelocityModulator::Inverted), 1.0f);
    EXPECT_EQ(target.getAttribute(VelocityModulator::DecibelMode), 0.0f);
    EXPECT_FALSE(target.isBipolar());
    target.handleEvent(noteOn(60, 20));
    EXPECT_NEAR(target.startVoice(0), 0.4f, 1e-5f) << "the table came along";

    // a broken table text keeps the table and restores the rest
    auto tree = source.saveToValueTree();
    tree.setProperty("VelocityTableData", "12.garbage", nullptr);
    // The source has Inverted on, so reading 0 later proves that loading went on to the flags
    // despite the table text.
    tree.setProperty("Inverted", false, nullptr);
    VelocityModulator broken(mc.get(), "V", NumVoices, Modulation::PitchMode);
    // 0.7 differs from the 0.4 of the source, which tells a kept table from a loaded one. UseTable
    // comes from the tree and must be on for the table to be heard at all.
    flatten(*broken.getTableUnchecked(0), 0.7f);
    broken.loadFromValueTree(tree);
    EXPECT_EQ(broken.getAttribute(VelocityModulator::Inverted), 0.0f);
    broken.handleEvent(noteOn(60, 20));
    EXPECT_NEAR(broken.startVoice(0), 0.7f, 1e-5f);

    RandomModulator randomSource(mc.get(), "R", NumVoices, Modulation::GainMode);
    randomSource.setAttribute(RandomModulator::UseTable, 1.0f, dispatch::DispatchType::dontSendNotification);
    RandomModulator randomTarget(mc.get(), "R", NumVoices, Modulation::GainMode);
    randomTarget.loadFromValueTree(randomSource.saveToValueTree());
    EXPECT_EQ(randomTarget.getAttribute(RandomModulator::UseTable), 1.0f);

    // The tree has a type but no properties. randomTarget had UseTable on just before, so loading
    // has to reset it and not merely skip it.
    juce::ValueTree bare("Processor");
    randomTarget.loadFromValueTree(bare);
    EXPECT_EQ(randomTarget.getAttribute(RandomModulator::UseTable), 0.0f) << "missing reads as off";

    KeyModulator keySource(mc.get(), "K", NumVoices, Modulation::GainMode);
    flatten(*keySource.getTableUnchecked(0), 0.9f);
    KeyModulator keyTarget(mc.get(), "K", NumVoices, Modulation::GainMode);
    keyTarget.loadFromValueTree(keySource.saveToValueTree());
    // On the default straight line note 1 would give about 0.008, so 0.9 shows that the table was
    // restored.
    keyTarget.handleEvent(noteOn(1));
    EXPECT_NEAR(keyTarget.startVoice(0), 0.9f, 1e-5f);
}

TEST_F(VoiceStartTypes, FactoryCreatesTheTypes)
{
    VoiceStartModulatorFactoryType f(NumVoices, Modulation::GainMode, parent);

    for (const char* type : {"Constant", "Velocity", "KeyNumber", "Random", "ArrayModulator",
                             "GlobalVoiceStartModulator", "GlobalStaticTimeVariantModulator"})
    {
        std::unique_ptr<Processor> p(f.createProcessor(juce::Identifier(type), "M"));
        ASSERT_NE(p, nullptr) << type;
        EXPECT_EQ(p->getType(), juce::Identifier(type));
        // The name is the one the factory lists for the type, not the "M" passed to
        // createProcessor.
        EXPECT_EQ(p->getName(), f.getTypeList()[f.getTypeIndex(type)].name) << type;
    }

    // A type the factory does not know gives a null pointer instead of some default processor.
    for (const char* missing : {"ScriptVoiceStartModulator"})
        EXPECT_EQ(f.createProcessor(juce::Identifier(missing), "M"), nullptr) << missing;
}

TEST_F(VoiceStartTypes, ArrayValueOfTheNoteNumber)
{
    ArrayModulator m(mc.get(), "A", NumVoices, Modulation::GainMode);
    auto* pack = m.getSliderPackUnchecked(0);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->getNumSliders(), 128);
    EXPECT_EQ(pack->getRange(), juce::Range<double>(0.0, 1.0));
    EXPECT_DOUBLE_EQ(pack->getStepSize(), 0.001);

    for (int note : {0, 64, 127})
    {
        m.handleEvent(noteOn(note));
        EXPECT_EQ(m.startVoice(0), 1.0f) << "fresh slider " << note;
    }

    // The attribute index is the slider index and also the note number, so attribute 40 sets what
    // note 40 answers.
    m.setAttribute(40, 0.3f, dispatch::DispatchType::dontSendNotification);
    EXPECT_FLOAT_EQ(m.getAttribute(40), 0.3f);
    EXPECT_FLOAT_EQ(pack->getValue(40), 0.3f);
    m.handleEvent(noteOn(40));
    EXPECT_FLOAT_EQ(m.startVoice(1), 0.3f);
    EXPECT_EQ(pack->getDisplayedIndex(), 40);

    // a stored pack of 64 values answers higher notes with the default value
    ArrayModulator shortSource(mc.get(), "A", NumVoices, Modulation::GainMode);
    shortSource.getSliderPackUnchecked(0)->setNumSliders(64);

    for (int i = 0; i < 64; ++i)
        shortSource.setAttribute(i, 0.2f, dispatch::DispatchType::dontSendNotification);

    ArrayModulator restored(mc.get(), "A", NumVoices, Modulation::GainMode);
    restored.loadFromValueTree(shortSource.saveToValueTree());
    EXPECT_EQ(restored.getSliderPackUnchecked(0)->getNumSliders(), 64);

    struct Case
    {
        int note;
        float expected;
    };

    // 63 is the last note with a stored slider and 64 the first without one, so the two cases pin
    // the border from both sides.
    for (const auto& c : {Case{10, 0.2f}, Case{63, 0.2f}, Case{64, 1.0f}, Case{127, 1.0f}})
    {
        restored.handleEvent(noteOn(c.note));
        EXPECT_FLOAT_EQ(restored.startVoice(2), c.expected) << c.note;
    }

    // a linked pack is shared and set up as the modulator's own
    SliderPackProcessor shared(mc.get(), 1);
    auto* sharedPack = shared.getSliderPackUnchecked(0);
    // The shared pack must start with another size, or finding 128 sliders after linking would
    // prove nothing.
    ASSERT_NE(sharedPack->getNumSliders(), 128);
    m.linkTo(kolt::ExternalData::DataType::SliderPack, shared, 0, 0);
    EXPECT_EQ(m.getSliderPackUnchecked(0), sharedPack);
    EXPECT_EQ(sharedPack->getNumSliders(), 128);
    EXPECT_DOUBLE_EQ(sharedPack->getStepSize(), 0.001);
}

TEST_F(VoiceStartTypes, VelocityTableShowsChainValuesInAGainChain)
{
    auto chain = makeChain(Modulation::GainMode);
    chain->setTableValueConverter(&ModulatorTableTexts::decibels);

    auto* m = new VelocityModulator(mc.get(), "V", NumVoices, Modulation::GainMode);
    m->setIntensity(1.0f);
    chain->getHandler()->add(m, nullptr);

    // Half gain is 20 * log10(0.5), about -6.02 dB, shown with one decimal. The text comes from
    // the converter set on the chain, which m reaches by being added to it.
    EXPECT_EQ(m->getTableUnchecked(0)->formatY(0.5f), "-6.0 dB");
}

} // namespace
} // namespace test
} // namespace runa
