// The product's interface scripts as the plug-in compiles them: their tables
// against the engine's, the controls they make and what they send.

#include "frontend/LockHelpers.h"
#include "frontend/plugin/FrontendFactory.h"
#include "frontend/plugin/FrontendProcessor.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "product/engine/Engine.h"
#include "product/engine/ParameterTable.h"
#include "product/node/PackedParameter.h"
#include "product/node/QuarnOrvel.h"
#include "product/violin/InstrumentTable.h"
#include "resources/files/FrontendHandler.h"
#include "scripting/api/Content.h"
#include "scripting/components/ScriptButton.h"
#include "scripting/components/ScriptComboBox.h"
#include "scripting/components/ScriptSlider.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "scripting/modules/ScriptedControlAudioParameter.h"
#include "tests/RenderedImage.h"
#include "tests/ScopedConfigHome.h"
#include "tests/product/violin/ModelBankWriter.h"
#include "tests/product/violin/ViolinTestHelpers.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "weavenet/hardcoded/HardcodedMasterFX.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

/** Reaches the protected node of the hardcoded engine module. */
struct EngineNodeAccess : public HardcodedSwappableEffect
{
    // Naming the protected member through the derived struct yields a pointer to member that may
    // be applied to the effect itself, which need not be an EngineNodeAccess. The cast to the node
    // type is unchecked, so this holds for a module that runs this very node; null means the
    // module has no node.
    static const quarnorvel::Engine* engineOf(HardcodedSwappableEffect& e)
    {
        auto* opaque = (e.*(&EngineNodeAccess::opaqueNode)).get();
        return opaque != nullptr ? &static_cast<project::quarn_orvel<1>*>(opaque->getObjectPtr())->getEngine()
                                 : nullptr;
    }
};

// Each test owns a complete plug-in with its compiled interface and talks to it in two ways:
// through script expressions, and through the C++ objects behind them. Tests begin by asserting
// compiled(), because the helpers below use the interface pointer without checking it.
class InterfaceScript : public ::testing::Test
{
protected:
    void SetUp() override { start(); }

    void TearDown() override { fp = nullptr; }

    /** A new plug-in; its interface compiled unless asked to wait for a
        first use, as the constructor leaves it. */
    void start(bool compileNow = true)
    {
        // The old instance goes before the new one is made, so a restart reads the files and the
        // state as a new session would and two plug-ins do not overlap.
        fp = nullptr;
        auto* p = createFrontendProcessor(nullptr, nullptr);
        fp.reset(dynamic_cast<FrontendProcessor*>(p));

        if (fp == nullptr)
        {
            // The cast failed, so the unique pointer took nothing and the raw processor is still
            // ours to delete.
            delete p;
            return;
        }

        auto* midi = fp->getMainSynthChain()->getMidiProcessorChain()->getHandler();
        ui = midi->getNumProcessors() > 0 ? dynamic_cast<JavascriptMidiProcessor*>(midi->getProcessor(0)) : nullptr;

        if (compileNow)
            fp->compileDeferredScripts();

        // Work that construction or compilation left for the message loop gets 50 ms to run before
        // the test looks at anything.
        runLoop(50);
    }

    bool compiled() const { return ui != nullptr && ui->isCompiledOk(); }

    juce::String error() const { return ui != nullptr ? ui->getLastResult().getErrorMessage() : "no interface"; }

    // Evaluates an expression in the interface's own scope under the script lock, because the
    // script thread may be running callbacks in the same engine. The result is a copy the caller
    // can use after the lock is gone.
    juce::var eval(const juce::String& expression)
    {
        const LockHelpers::SafeLock sl(fp.get(), LockHelpers::Type::ScriptLock);
        return ui->getScriptEngine()->evaluateExpression(expression);
    }

    // For statements, where eval is for expressions; a script error comes back as the result and
    // does not stop the test, so callers check wasOk.
    juce::Result run(const juce::String& code)
    {
        const LockHelpers::SafeLock sl(fp.get(), LockHelpers::Type::ScriptLock);
        return ui->getScriptEngine()->runCode(code);
    }

    ScriptingApi::Content::ScriptComponent* component(const juce::String& name) const
    {
        return ui->getScriptingContent()->getComponentWithName(juce::Identifier(name));
    }

    HardcodedMasterFX* engineEffect() const
    {
        auto* h = fp->getMainSynthChain()->getEffectChain()->getHandler();
        // Exactly one effect is expected in the main chain; with none or several, null is returned
        // instead of a guess at which one is meant.
        return h->getNumProcessors() == 1 ? dynamic_cast<HardcodedMasterFX*>(h->getProcessor(0)) : nullptr;
    }

    juce::File presetsFile() const { return FrontendHandler::getAppDataDirectory().getChildFile("my_presets.json"); }

    // The test runs on the message thread, so timers and asynchronous updates advance only while
    // this loop runs. The waits in the tests are therefore also the plug-in's chance to work.
    static void runLoop(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    // Declared before the plug-in, so it is in place when the first instance is made and is
    // destroyed after the last one.
    test::ScopedConfigHome home;
    std::unique_ptr<FrontendProcessor> fp;
    JavascriptMidiProcessor* ui = nullptr;
};

// The script keeps its own copies of the engine's tables, and nothing but this comparison ties
// them together. A setting, instrument or display slot added or moved in one place must be changed
// in the other, or the interface sends and shows the wrong entry.
TEST_F(InterfaceScript, TablesMatchTheEngine)
{
    ASSERT_TRUE(compiled()) << error();
    using quarnorvel::ParameterTable;

    ASSERT_EQ(static_cast<int>(eval("QO_SETTINGS.length")), ParameterTable::numParameters);

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto& row = ParameterTable::rows[i];
        // The prefix ends in a dot so that field names can be appended, as in QO_SETTINGS[3].min.
        const auto s = "QO_SETTINGS[" + juce::String(i) + "].";
        EXPECT_EQ(eval(s + "id").toString(), row.name) << i;
        EXPECT_DOUBLE_EQ(static_cast<double>(eval(s + "min")), row.min) << row.name;
        EXPECT_DOUBLE_EQ(static_cast<double>(eval(s + "max")), row.max) << row.name;
        // The word default is reserved in JavaScript, so the dot is cut off and the field is read
        // with brackets: QO_SETTINGS[3]["default"].
        EXPECT_DOUBLE_EQ(static_cast<double>(eval(s.dropLastCharacters(1) + "[\"default\"]")), row.defaultValue)
            << row.name;
        EXPECT_EQ(static_cast<int>(eval(s + "mode")), row.mode) << row.name;
    }

    ASSERT_EQ(static_cast<int>(eval("QO_INSTRUMENTS.length")), quarnorvel::InstrumentTable::numInstruments);

    for (int i = 0; i < quarnorvel::InstrumentTable::numInstruments; ++i)
        EXPECT_EQ(eval("QO_INSTRUMENTS[" + juce::String(i) + "].stem").toString(),
                  quarnorvel::InstrumentTable::stems[i]);

    // The order is the contract: the engine writes its display values by position, and the script
    // reads them by position as well, with the bank's state at 6 and the instrument at 13.
    const char* const slots[] = {"in_db",  "out_db", "note",   "conf",  "dyn", "swell", "bank",
                                 "bow_db", "vn_db",  "voices", "cents", "lo",  "hi",    "inst"};
    ASSERT_EQ(static_cast<int>(eval("QO_DISPLAY.length")), 14);

    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(eval("QO_DISPLAY[" + juce::String(i) + "]").toString(), slots[i]);

    // The state number is the index into this list, so 0 reads NOT FOUND and 3 reads ERROR.
    EXPECT_EQ(eval("QO_BANK_STATES.join(\"|\")").toString(), "NOT FOUND|LOADING|READY|ERROR");
}

// The kind of control follows from the table row: a range of 0 to 1 in whole numbers is a button,
// another integer range is a menu, and the rest are sliders. The checks are made in that order,
// and each kind leaves the loop body early.
TEST_F(InterfaceScript, EachSettingIsOneHostParameterControl)
{
    ASSERT_TRUE(compiled()) << error();
    using quarnorvel::ParameterTable;

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto& row = ParameterTable::rows[i];
        auto* c = component(row.name);
        ASSERT_NE(c, nullptr) << row.name;
        const auto property = [c](const char* id) { return c->getScriptObjectProperty(juce::Identifier(id)); };

        EXPECT_TRUE(static_cast<bool>(property("isPluginParameter"))) << row.name;
        EXPECT_TRUE(property("pluginParameterName").toString().isNotEmpty()) << row.name;

        const bool isSwitch = row.mode == ParameterTable::Integer && row.min == 0.0 && row.max == 1.0;

        if (isSwitch)
        {
            EXPECT_NE(dynamic_cast<ScriptingApi::Content::ScriptButton*>(c), nullptr) << row.name;
            EXPECT_NEAR(static_cast<double>(c->getValue()), row.defaultValue, 1.0e-6) << row.name;
            continue;
        }

        // the integer settings with more than two choices are menus, counting from 1
        if (auto* menu = dynamic_cast<ScriptingApi::Content::ScriptComboBox*>(c))
        {
            EXPECT_EQ(row.mode, ParameterTable::Integer) << row.name;
            // Both ends count: an integer range of 0 to 18 needs 18 - 0 + 1 = 19 entries.
            EXPECT_EQ(menu->getItemList().size(), static_cast<int>(row.max - row.min) + 1) << row.name;
            // A menu's value is one more than the setting, since its entries count from 1; a
            // default of 0 shows as 1.
            EXPECT_NEAR(static_cast<double>(c->getValue()), row.defaultValue + 1.0, 1.0e-6) << row.name;
            continue;
        }

        // An integer setting that got this far is neither a button nor a menu, so it has the wrong
        // kind of control.
        EXPECT_NE(row.mode, ParameterTable::Integer) << row.name << " is a menu";
        EXPECT_NEAR(static_cast<double>(c->getValue()), row.defaultValue, 1.0e-6) << row.name;

        ASSERT_NE(dynamic_cast<ScriptingApi::Content::ScriptSlider*>(c), nullptr) << row.name;
        EXPECT_DOUBLE_EQ(static_cast<double>(property("min")), row.min) << row.name;
        EXPECT_DOUBLE_EQ(static_cast<double>(property("max")), row.max) << row.name;
        EXPECT_NEAR(static_cast<double>(property("defaultValue")), row.defaultValue, 1.0e-6) << row.name;

        if (row.mode == ParameterTable::Exponential)
        {
            // The middle of an exponential slider is the geometric mean of its ends, which makes
            // equal travel an equal ratio: for 10 to 1000 the middle is 100, not 505.
            EXPECT_NEAR(static_cast<double>(property("middlePosition")), std::sqrt(row.min * row.max), 1.0e-9)
                << row.name;
        }
    }

    EXPECT_EQ(component("in_gain")->getScriptObjectProperty("suffix").toString(), " dB");
}

// Host parameter i must belong to table row i. The order is part of what a host sees, so the test
// looks parameters up by position and not by name.
TEST_F(InterfaceScript, EachHostParameterShowsTheInterfacesTextsStepsAndDefault)
{
    ASSERT_TRUE(compiled()) << error();
    using quarnorvel::ParameterTable;
    const auto& parameters = fp->getParameters();
    ASSERT_GE(parameters.size(), ParameterTable::numParameters);

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto& row = ParameterTable::rows[i];
        auto* p = dynamic_cast<ScriptedControlAudioParameter*>(parameters[i]);
        ASSERT_NE(p, nullptr) << row.name;

        // what the host shows (text and label) is the interface's value label
        for (const double setting : {row.min, row.defaultValue, row.max})
        {
            // A setting takes two steps to the host: first to the control's own value, which is
            // one higher for a menu, then through the parameter's range to 0 to 1. Skipping the
            // first step would ask for the neighbouring menu entry.
            const auto control =
                static_cast<double>(eval("qoControlValue(" + juce::String(i) + ", " + juce::String(setting, 6) + ")"));
            const auto x = p->getRange().convertTo0to1(static_cast<float>(control));
            const auto shown = eval("qoFormat(" + juce::String(i) + ", " + juce::String(setting, 6) + ")").toString();
            const auto label = p->getLabel();
            // The parameter gives text and unit separately while the interface formats them as
            // one, so the two parts are joined before the comparison.
            EXPECT_EQ(p->getText(x, 1024) + label, shown) << row.name << " at " << setting;
        }

        // a reset or a new automation lane starts at the interface's default
        const auto control = static_cast<double>(component(row.name)->getValue());
        EXPECT_NEAR(p->getDefaultValue(), p->getRange().convertTo0to1(static_cast<float>(control)), 1.0e-6) << row.name;

        // each choice is a step of its own
        const auto choices = static_cast<int>(row.max - row.min) + 1;
        EXPECT_EQ(p->isDiscrete(), row.mode == ParameterTable::Integer) << row.name;

        if (row.mode == ParameterTable::Integer)
        {
            EXPECT_EQ(p->getNumSteps(), choices) << row.name;
        }
    }
}

// No control is touched here: the values reach the engine through the interface's start alone, so
// a setting the script fails to send at start shows up as a wrong default.
TEST_F(InterfaceScript, AFreshInstanceRunsTheEngineOnTheTableDefaults)
{
    ASSERT_TRUE(compiled()) << error();
    auto* fx = engineEffect();
    ASSERT_NE(fx, nullptr);
    const auto* engine = EngineNodeAccess::engineOf(*fx);
    ASSERT_NE(engine, nullptr);
    using quarnorvel::ParameterTable;

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto& row = ParameterTable::rows[i];
        // A setting travels in 16384 steps, so the engine may differ from the table by up to one
        // step; for a range of 24 that is about 0.0015.
        EXPECT_NEAR(engine->getParameter(i), row.defaultValue, (row.max - row.min) / 16383.0) << row.name;
    }
}

// Covers the whole way of a value: the control, its callback, the packed number in the module's
// single attribute, and decoding back to a setting. Each setting is tried at four places of its
// range.
TEST_F(InterfaceScript, TheEngineDecodesTheValueEachControlShows)
{
    ASSERT_TRUE(compiled()) << error();
    auto* fx = engineEffect();
    ASSERT_NE(fx, nullptr);
    using quarnorvel::ParameterTable;

    // positions along each range: ends, default and an inner point
    const double positions[] = {0.0, 1.0, -1.0, 0.37};

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto& row = ParameterTable::rows[i];

        for (const auto t : positions)
        {
            // A position below zero stands for the row's default; the others are fractions of the
            // range, so 0.37 of 0 to 18 is 6.66, which the rounding below turns into 7.
            double shown = t < 0.0 ? row.defaultValue : row.min + t * (row.max - row.min);

            if (row.mode == ParameterTable::Integer)
                shown = std::round(shown);

            const auto name = juce::String(row.name);
            // setValue alone changes what the control holds; changed() is what runs its callback
            // and so sends the value on.
            ASSERT_TRUE(run("QO_CONTROLS[" + juce::String(i) + "].setValue(qoControlValue(" + juce::String(i) + ", " +
                            juce::String(shown, 6) + ")); QO_CONTROLS[" + juce::String(i) + "].changed();")
                            .wasOk());

            // the callback runs on the script side: wait for what it sends
            int index = -1;
            double value = 0.0;

            for (int wait = 0; wait < 200; ++wait)
            {
                runLoop(5);

                // The attribute holds just the last packed message, so the index is compared as
                // well as the value: a message of another setting may still stand there. After 200
                // rounds of 5 ms the loop gives up and the expectations report what was last
                // decoded.
                if (project::PackedParameter::decode(fx->getAttribute(0), index, value) && index == i &&
                    std::abs(value - shown) <= (row.max - row.min) / 16383.0 + 1.0e-9)
                    break;
            }

            EXPECT_EQ(index, i) << name;
            EXPECT_NEAR(value, shown, (row.max - row.min) / 16383.0 + 1.0e-9) << name << " at " << shown;
        }
    }
}

// A preset file that cannot be read is told of where no control's help
// shows, and kept aside by the next change before it is written.
TEST_F(InterfaceScript, ABrokenPresetFileIsToldOfAndKeptAside)
{
    // The content is written byte for byte, presetsRead is how many entries survive the reading,
    // and told is how the help line begins.
    struct Case
    {
        const char* content;
        int presetsRead;
        const char* told;
    };

    const juce::String good = "{\"name\": \"Kept\", \"values\": {\"room_mix\": 0.5}}";
    const Case cases[] = {
        {"{\"not\": \"a list\"}", 0, "my_presets.json can't be read: only the built-in presets are offered."},
        {"[{\"name\": \"Cut", 0, "my_presets.json can't be read: only the built-in presets are offered."},
        {"\xff\xfe[]", 0, "my_presets.json can't be read: only the built-in presets are offered."},
        {"[1, {\"name\": \"Kept\", \"values\": {\"room_mix\": 0.5}}, {\"values\": {}}]", 1,
         "2 of the 3 entries of my_presets.json are no presets: left out."},
    };

    const auto backup = presetsFile().getParentDirectory().getChildFile("my_presets.broken.json");

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.content);
        // A backup left by the case before would satisfy the check for this one, so it is removed
        // first.
        backup.deleteFile();
        // Written as raw data, because one case is not valid UTF-8 and a text function could alter
        // it. The file has to be there before start, since the interface reads it while compiling.
        ASSERT_TRUE(presetsFile().replaceWithData(c.content, std::strlen(c.content)));
        start();
        ASSERT_TRUE(compiled()) << error();
        EXPECT_EQ(static_cast<int>(eval("qoUserPresets.length")), c.presetsRead);

        const auto told = eval("HelpLine.get(\"text\")").toString();
        EXPECT_TRUE(told.startsWith(c.told)) << told;
        // The message ends differently when nothing could be read and when part of the list was,
        // so either ending is accepted.
        EXPECT_TRUE(told.endsWith("keeps the file as my_presets.broken.json.") ||
                    told.endsWith("keeps it as my_presets.broken.json."))
            << told;
        EXPECT_EQ(eval("qoHelpFor(\"\")").toString(), told) << "where no control's help shows";
        // A control's own help wins over the message, which fills the line only where no help is
        // asked for.
        EXPECT_NE(eval("qoHelpFor(\"room_mix\")").toString(), told);

        const auto message = eval("qoSavePreset(\"Mine\")").toString();
        EXPECT_EQ(message, "Saved \"Mine\". The unreadable my_presets.json is kept as my_presets.broken.json.");
        juce::MemoryBlock kept;
        ASSERT_TRUE(backup.loadFileAsData(kept));
        // The comparison is made on bytes: the copy must be the broken file itself, not a version
        // parsed and written again.
        EXPECT_EQ(kept, juce::MemoryBlock(c.content, std::strlen(c.content))) << "the unreadable file is kept";
        EXPECT_EQ(eval("qoHelpFor(\"\")").toString(), "Point at a control to read what it does.");
        // The new list holds the entries that could be read plus the saved one: 1 after a file
        // with nothing usable, 2 after the file with one good entry.
        EXPECT_EQ(juce::JSON::parse(presetsFile()).size(), c.presetsRead + 1);
    }

    backup.deleteFile();
    presetsFile().deleteFile();
}

// Follows one preset through a whole life: saved over a broken file, found by a new instance,
// loaded, and deleted, with the file checked at the end and not just the list in memory.
TEST_F(InterfaceScript, PresetsSurviveABrokenFileAndAReopen)
{
    ASSERT_TRUE(compiled()) << error();
    presetsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE(presetsFile().replaceWithText("{\"not\": \"a list\"}"));
    // The file was replaced under a running instance; a new one is needed for the interface to
    // read it.
    start();
    ASSERT_TRUE(compiled()) << error();
    EXPECT_EQ(static_cast<int>(eval("qoUserPresets.length")), 0);

    // The value 0.77 is no default, so finding it again after the reopen can only come from the
    // saved preset.
    const auto saved = run("QO_CONTROLS[QO_INDEX.room_mix].setValue(0.77); QO_CONTROLS[QO_INDEX.room_mix].changed();"
                           "qoSavePreset(\"Mine\");");
    ASSERT_TRUE(saved.wasOk()) << saved.getErrorMessage();
    runLoop(20);

    const auto backup = presetsFile().getParentDirectory().getChildFile("my_presets.broken.json");
    EXPECT_EQ(backup.loadFileAsString(), "{\"not\": \"a list\"}") << "the unreadable file is kept";

    start();
    ASSERT_TRUE(compiled()) << error();
    ASSERT_EQ(static_cast<int>(eval("qoUserPresets.length")), 1);
    EXPECT_EQ(eval("qoUserPresets[0].name").toString(), "Mine");

    // The index counts the built-in presets too, so it is looked up by name and must not be taken
    // as a position in the user's list.
    const int mine = static_cast<int>(eval("qoFindPreset(\"Mine\")"));
    ASSERT_GE(mine, 0);
    ASSERT_TRUE(run("qoLoadPreset(" + juce::String(mine) + ");").wasOk());
    EXPECT_NEAR(static_cast<double>(component("room_mix")->getValue()), 0.77, 1.0e-6);

    // a built-in name is refused, deleting writes the list without it
    EXPECT_TRUE(eval("qoSavePreset(\"Init\")").toString().contains("built-in"));
    // No name is given: the preset that is shown is the one deleted, and that is the one loaded
    // above. The refused save in between has not changed it.
    ASSERT_TRUE(run("qoDeletePreset();").wasOk());
    EXPECT_EQ(juce::JSON::parse(presetsFile()).size(), 0);
}

// Two instances on one home, as two plug-ins of a session or two standalones
// share it: each change is made to what the file holds at that moment, so
// neither writes back a list without what the other saved, and stepping
// through the presets reaches what the other saved.
TEST_F(InterfaceScript, TwoInstancesThatChangeTheirPresetsInTurnKeepWhatTheOtherSaved)
{
    presetsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE(presetsFile().replaceWithText("[{\"name\": \"Older\", \"values\": {\"room_mix\": 0.2}}]"));
    start();
    ASSERT_TRUE(compiled()) << error();

    // Made the same way as the fixture's own plug-in and kept alive beside it, so both have read
    // the list with the one older preset before either of them writes.
    std::unique_ptr<FrontendProcessor> other(
        dynamic_cast<FrontendProcessor*>(createFrontendProcessor(nullptr, nullptr)));
    ASSERT_NE(other, nullptr);
    other->compileDeferredScripts();
    auto* otherUi = dynamic_cast<JavascriptMidiProcessor*>(
        other->getMainSynthChain()->getMidiProcessorChain()->getHandler()->getProcessor(0));
    ASSERT_TRUE(otherUi != nullptr && otherUi->isCompiledOk());

    // The second instance has its own script engine and its own lock, so the fixture's eval, which
    // locks the first one, cannot be used for it.
    const auto inOther = [&](const juce::String& expression)
    {
        const LockHelpers::SafeLock sl(other.get(), LockHelpers::Type::ScriptLock);
        return otherUi->getScriptEngine()->evaluateExpression(expression).toString();
    };

    // Parses the file on each call, so the comparisons below see what was written and not what
    // either instance believes.
    const auto stored = [this]
    {
        juce::StringArray names;
        const auto list = juce::JSON::parse(presetsFile());

        for (int i = 0; i < list.size(); ++i)
            names.add(list[i]["name"].toString());

        return names.joinIntoString("|");
    };

    EXPECT_EQ(eval("qoSavePreset(\"From A\")").toString(), "Saved \"From A\".");
    EXPECT_EQ(inOther("qoSavePreset(\"From B\")"), "Saved \"From B\".");
    // The second instance read the file before From A existed. Its save would lose that entry if
    // it wrote back its own list.
    EXPECT_EQ(stored(), "Older|From A|From B");

    // the other steps back from its own onto what this one saved
    inOther("qoStepPreset(-1)");
    // It shows From B, the last entry; one step back lands on From A, a preset it learned of from
    // the file.
    EXPECT_EQ(inOther("qoShownName()"), "From A");

    EXPECT_EQ(eval("qoRenamePreset(\"Renamed\")").toString(), "Renamed to \"Renamed\".");
    EXPECT_EQ(stored(), "Older|Renamed|From B");

    // what the other shows is gone from the file: it is told so and keeps the rest
    EXPECT_EQ(inOther("qoDeletePreset()"), "\"From A\" is not in my_presets.json: nothing is deleted.");
    // What it shows is no longer stored anywhere, so it counts as edited.
    EXPECT_EQ(inOther("qoPresetEdited"), "1");
    EXPECT_EQ(stored(), "Older|Renamed|From B");
    inOther("qoStepPreset(1)");
    EXPECT_EQ(inOther("qoShownName()"), "Renamed");

    EXPECT_EQ(eval("qoDeletePreset()").toString(), "Deleted \"Renamed\".");
    // Saving under a name that is in the list replaces that entry where it stands, so Older stays
    // first and does not appear twice.
    EXPECT_EQ(inOther("qoSavePreset(\"Older\")"), "Saved \"Older\".");
    EXPECT_EQ(stored(), "Older|From B");

    other = nullptr;
    presetsFile().deleteFile();
}

// A session reload (the state restored into a new instance) shows the preset
// it had by name, unmodified where every value came back as the preset has
// it; a preset gone from the list since keeps its name, marked.
TEST_F(InterfaceScript, ASessionReloadShowsItsPresetAndWhetherItWasChanged)
{
    // The code is run in the session that gets saved; name and mark are what the header shows
    // after the restore. With removeUserPresets the preset file disappears between the two.
    struct Case
    {
        const char* session;
        const char* code;
        bool removeUserPresets;
        const char* name;
        const char* mark;
    };

    const Case cases[] = {
        {"a fresh instance", "", false, "Init", ""},
        {"a built-in preset", "qoLoadPreset(qoFindPreset(\"Deep Cello\"));", false, "Deep Cello", ""},
        {"a built-in preset, changed",
         "qoLoadPreset(qoFindPreset(\"Deep Cello\")); QO_CONTROLS[QO_INDEX.tone].setValue(1.5);"
         "QO_CONTROLS[QO_INDEX.tone].changed();",
         false, "Deep Cello", "*"},
        {"a preset of the user's, named beyond Latin",
         "QO_CONTROLS[QO_INDEX.room_mix].setValue(0.77); QO_CONTROLS[QO_INDEX.room_mix].changed();"
         "qoSavePreset(\"\xe9\x9f\xb3\xe8\x89\xb2 \xc3\xbc\");",
         false, "\xe9\x9f\xb3\xe8\x89\xb2 \xc3\xbc", ""},
        {"a preset of the user's removed since",
         "QO_CONTROLS[QO_INDEX.room_mix].setValue(0.61); QO_CONTROLS[QO_INDEX.room_mix].changed();"
         "qoSavePreset(\"Gone\");",
         true, "Gone", "*"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.session);
        // Each case begins without user presets, so a name saved by an earlier case cannot be
        // found by a later one.
        presetsFile().deleteFile();
        start();
        ASSERT_TRUE(compiled()) << error();

        // The string holds UTF-8 bytes, so the encoding is named here; converted as plain
        // characters, the preset's name would already be wrong when it is saved.
        const auto done = run(juce::String(juce::CharPointer_UTF8(c.code)));
        ASSERT_TRUE(done.wasOk()) << done.getErrorMessage();
        runLoop(50);

        juce::MemoryBlock state;
        fp->getStateInformation(state);

        // Removed after the state is taken and before the new instance reads its list, so the
        // state still names a preset that the list lacks.
        if (c.removeUserPresets)
            presetsFile().deleteFile();

        start();
        ASSERT_TRUE(compiled()) << error();
        fp->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        runLoop(200);

        EXPECT_EQ(eval("PresetName.get(\"text\")").toString(), juce::String(juce::CharPointer_UTF8(c.name)));
        EXPECT_EQ(eval("PresetEdited.get(\"text\")").toString(), c.mark);

        // and the next session keeps it so
        juce::MemoryBlock again;
        // The restored instance is saved and restored once more. A name that was merely shown, and
        // not kept as part of the state, would be lost in this second round.
        fp->getStateInformation(again);
        start();
        ASSERT_TRUE(compiled()) << error();
        fp->setStateInformation(again.getData(), static_cast<int>(again.getSize()));
        runLoop(200);
        EXPECT_EQ(eval("PresetName.get(\"text\")").toString(), juce::String(juce::CharPointer_UTF8(c.name)));
    }

    presetsFile().deleteFile();
}

/** The plug-in as a host drives it, with the engine's settings, the
    interface's values and the host parameters compared after a restore or a
    preset load: all three must hold the same 28 values at once. */
class InterfaceRestore : public InterfaceScript
{
protected:
    void SetUp() override
    {
        InterfaceScript::SetUp();
        // A failed assertion here ends this SetUp alone, before the plug-in is prepared.
        ASSERT_TRUE(compiled()) << error();

        // one block: from now on control callbacks go to the script thread
        fp->prepareToPlay(48000.0, 256);
        processBlocks(1);
    }

    void processBlocks(int n)
    {
        // Two channels of silence; the content does not matter, since the blocks are there to move
        // the plug-in's processing along.
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;

        for (int i = 0; i < n; ++i)
        {
            // The plug-in writes its output into the same buffer, so it is cleared before each
            // block to keep the input silent.
            buffer.clear();
            fp->processBlock(buffer, midi);
        }
    }

    ScriptedControlAudioParameter* hostParameter(int i) const
    {
        return dynamic_cast<ScriptedControlAudioParameter*>(fp->getParameters()[i]);
    }

    /** Moves every setting as a host does, on the message thread. */
    void moveAll(float by)
    {
        for (int i = 0; i < quarnorvel::ParameterTable::numParameters; ++i)
        {
            auto* p = hostParameter(i);
            // The remainder wraps values past the top: 0.9 moved by 0.3 becomes 0.2. Each
            // parameter therefore moves, also one at the end of its range, where adding and
            // clamping would leave it in place.
            p->setValueNotifyingHost(std::fmod(p->getValue() + by, 1.0f));
        }
    }

    /** The settings the interface's controls stand for. */
    std::vector<double> interfaceSettings()
    {
        // Each control's value goes back through the script's own conversion, so a menu showing 3
        // is reported as setting 2 and the result can be compared with the engine's numbers
        // directly.
        std::vector<double> settings;

        for (int i = 0; i < quarnorvel::ParameterTable::numParameters; ++i)
            settings.push_back(static_cast<double>(
                eval("qoSettingValue(" + juce::String(i) + ", QO_CONTROLS[" + juce::String(i) + "].getValue())")));

        return settings;
    }

    /** Whether two values of a setting are one for the engine, which gets it
        in 16384 steps of its range (of its logarithm for an exponential one). */
    static bool sameWithinTheEnginesStep(const quarnorvel::ParameterTable::Row& row, double a, double b)
    {
        // The steps of an exponential setting are equal ratios, so the difference of logarithms is
        // compared. For 10 to 1000 one step is ln(100) / 16383 = 0.00028, about 0.03 % of the
        // value wherever it lies.
        if (row.mode == quarnorvel::ParameterTable::Exponential)
            return std::abs(std::log(a / b)) <= std::log(row.max / row.min) / 16383.0 + 1.0e-9;

        return std::abs(a - b) <= (row.max - row.min) / 16383.0 + 1.0e-9;
    }

    /** Waits until the engine has taken what the interface shows. */
    bool engineFollows(const std::vector<double>& settings)
    {
        // Polls the engine while the message loop runs, since values reach it later, by way of the
        // script's callbacks. After 200 rounds of 10 ms, about 2 s, it gives up and returns false.
        const auto* engine = EngineNodeAccess::engineOf(*engineEffect());

        for (int wait = 0; wait < 200; ++wait)
        {
            bool same = true;

            for (int i = 0; i < quarnorvel::ParameterTable::numParameters; ++i)
                same &= sameWithinTheEnginesStep(quarnorvel::ParameterTable::rows[i], engine->getParameter(i),
                                                 settings[static_cast<size_t>(i)]);

            // All settings have to match in one and the same round; matches from different rounds
            // are not added up.
            if (same)
                return true;

            runLoop(10);
        }

        return false;
    }

    /** The engine, the interface and the host hold `settings`, and stay so. */
    void expectAllHold(const std::vector<double>& settings, const char* what)
    {
        // The pause and the blocks come before the comparison on purpose: a late callback or a
        // late poll that puts an old value back has time to do so and is then caught.
        runLoop(100);
        processBlocks(4);
        // Compared exactly, unlike the engine, because the interface keeps the value itself and
        // not a step of it.
        EXPECT_EQ(interfaceSettings(), settings) << what;
        EXPECT_TRUE(engineFollows(settings)) << what;

        for (int i = 0; i < quarnorvel::ParameterTable::numParameters; ++i)
        {
            auto* p = hostParameter(i);
            const auto control = static_cast<float>(
                static_cast<double>(component(quarnorvel::ParameterTable::rows[i].name)->getValue()));
            // The host's number is checked against the control and not against the settings,
            // because its range is the control's, with menus counting from 1.
            EXPECT_NEAR(p->getValue(), p->getRange().convertTo0to1(control), 1.0e-6)
                << what << ": " << quarnorvel::ParameterTable::rows[i].name;
        }
    }

    /** Settings moved away from the defaults, held by all three, and the
        state that holds them. */
    std::vector<double> saveMovedSettings(juce::MemoryBlock& state)
    {
        // Two moves are made with the state taken in between. After the second one the plug-in
        // differs from the state, so a later restore has something to bring back.
        moveAll(0.3f);
        const auto settings = interfaceSettings();
        EXPECT_TRUE(engineFollows(settings));
        fp->getStateInformation(state);
        moveAll(0.3f);
        // The engine must have caught up before the caller restores; a value of the second move
        // still on its way would otherwise be part of every case, also of the one where nothing
        // waits.
        EXPECT_TRUE(engineFollows(interfaceSettings()));
        EXPECT_NE(interfaceSettings(), settings);
        return settings;
    }
};

/** What waits to be passed on when a restored state arrives. */
enum class Waiting
{
    // The three values differ in where an older change is still held when the restore begins:
    // nowhere, in the script thread's queue, or in host parameters whose new value the interface
    // has not taken up yet.
    Nothing,
    CallbacksTheScriptThreadHasNotRun,
    HostChangesFromTheAudioThread
};

struct RestoreWayCase
{
    const char* name;
    bool fromAnotherThread;
    Waiting waiting;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the bytes of the
// struct.
void PrintTo(const RestoreWayCase& c, std::ostream* os)
{
    *os << c.name;
}

class InterfaceRestoreWay : public InterfaceRestore, public ::testing::WithParamInterface<RestoreWayCase>
{
};

// Whatever older change is pending, the restored state has to win in all three places. A change
// passed on after the restore would leave the engine, the interface or the host with a value the
// others do not have.
TEST_P(InterfaceRestoreWay, TheEngineTheInterfaceAndTheHostTakeTheRestoredState)
{
    const auto& c = GetParam();
    juce::MemoryBlock state;
    const auto saved = saveMovedSettings(state);

    const auto restore = [&]
    {
        if (!c.fromAnotherThread)
        {
            fp->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
            return;
        }

        // The thread is joined at once, so the restore is over when the lambda returns. Meanwhile
        // the message thread is blocked in the join, and a restore that waited for it would hang
        // here.
        std::thread host([&] { fp->setStateInformation(state.getData(), static_cast<int>(state.getSize())); });
        host.join();
    };

    if (c.waiting == Waiting::CallbacksTheScriptThreadHasNotRun)
    {
        // the script thread waits for the script lock while host changes
        // queue their callbacks, and runs them only after the restore
        const LockHelpers::SafeLock sl(fp.get(), LockHelpers::Type::ScriptLock);
        moveAll(0.2f);
        // Still under the lock: the callbacks of the move are queued but cannot run, which puts
        // the restore ahead of them. They run once the scope ends and must then not bring the
        // moved values back.
        restore();
    }
    else
    {
        // automation that the 30 ms poll has not applied yet
        if (c.waiting == Waiting::HostChangesFromTheAudioThread)
        {
            std::thread audio(
                [this]
                {
                    // The parameter's value is set directly from another thread, without the
                    // notification that moveAll sends on the message thread; the interface learns
                    // of it by polling.
                    for (int i = 0; i < quarnorvel::ParameterTable::numParameters; ++i)
                        hostParameter(i)->setValue(0.9f);
                });
            audio.join();
        }

        restore();
    }

    // The values saved before the second move are the expected ones, and the name tells in a
    // failure which way of restoring broke.
    expectAllHold(saved, c.name);
}

// The last argument turns each case's name into the end of the test's name, which is why the names
// have letters only and no spaces.
INSTANTIATE_TEST_SUITE_P(Ways, InterfaceRestoreWay,
                         ::testing::Values(RestoreWayCase{"OnTheMessageThread", false, Waiting::Nothing},
                                           RestoreWayCase{"FromAnotherThread", true, Waiting::Nothing},
                                           RestoreWayCase{"OverCallbacksTheScriptThreadHasNotRun", false,
                                                          Waiting::CallbacksTheScriptThreadHasNotRun},
                                           RestoreWayCase{"OverHostChangesFromTheAudioThread", false,
                                                          Waiting::HostChangesFromTheAudioThread},
                                           RestoreWayCase{"FromAnotherThreadOverHostChangesFromTheAudioThread", true,
                                                          Waiting::HostChangesFromTheAudioThread}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InterfaceRestore, APresetLoadReachesTheEngineTheInterfaceAndTheHost)
{
    juce::MemoryBlock state;
    const auto saved = saveMovedSettings(state);

    // the framework's preset load, with the interface values of the state
    const auto control = juce::ValueTree::readFromData(state.getData(), state.getSize());
    juce::ValueTree preset("Preset");
    // The node already belongs to the state's tree, and a ValueTree has one parent at most, so a
    // copy is added to the preset.
    preset.addChild(control.getChildWithName("InterfaceData").getChild(0).createCopy(), -1, nullptr);
    fp->getUserPresetHandler().loadPresetTree(preset, {}, {}, false);

    // Waits for the interface to show the saved values, running blocks as well as the message
    // loop, since both may be needed for the load to go through. The result is judged below, where
    // the comparison fails if the loop has run out.
    for (int wait = 0; wait < 100 && interfaceSettings() != saved; ++wait)
    {
        processBlocks(2);
        runLoop(10);
    }

    expectAllHold(saved, "the framework's preset load");

    // the interface's own presets
    ASSERT_TRUE(run("qoLoadPreset(qoFindPreset(\"Deep Cello\"));").wasOk());
    // The interface's values right after its own load become the expectation, so the check is that
    // engine and host follow, whatever the preset contains.
    const auto cello = interfaceSettings();
    EXPECT_EQ(cello[static_cast<size_t>(quarnorvel::ParameterTable::indexOf("vn_inst"))], 2.0);
    expectAllHold(cello, "the interface's preset");
}

// A plug-in must show its parameters to the host before the interface has compiled, so they are
// described in advance. This test builds the same descriptions from the compiled components and
// compares field by field; a changed control without a changed description fails here.
TEST_F(InterfaceScript, TheDescribedHostParametersAreWhatTheCompiledInterfaceDeclares)
{
    ASSERT_TRUE(compiled()) << error();
    using Description = ScriptedControlAudioParameter::Description;

    // what the compiled interface declares: one parameter per plug-in parameter component
    std::vector<Description> declared;
    juce::ValueTree declaredTree("PluginParameters");
    auto* content = ui->getScriptingContent();

    for (int i = 0; i < content->getNumComponents(); ++i)
    {
        auto* c = content->getComponent(i);

        // These two conditions pick the components, and their order of creation is the order of
        // the parameters.
        if (c->isAutomatable() && static_cast<bool>(c->getScriptObjectProperty("isPluginParameter")))
        {
            // A temporary parameter made from the component, used just for its description; it is
            // not added to the processor.
            const ScriptedControlAudioParameter fromComponent(c, fp.get(), ui, i);
            declared.push_back(fromComponent.describe());
            // Collected for the failure message below, where the whole tree can be copied into the
            // module tree.
            declaredTree.appendChild(declared.back().toValueTree(), nullptr);
        }
    }

    // on a change of the interface's settings, this is the module tree's new "PluginParameters"
    const auto& described = ui->getPluginParameterDescriptions();
    ASSERT_EQ(described.size(), declared.size()) << declaredTree.toXmlString();

    // The tolerance grows with the value and is at least one millionth: around 1000 it is 0.001,
    // which leaves room for values that went through single precision.
    const auto near = [](double a, double b) { return std::abs(a - b) <= 1.0e-6 * juce::jmax(1.0, std::abs(a)); };

    for (size_t i = 0; i < declared.size(); ++i)
    {
        const auto& d = described[i];
        const auto& c = declared[i];
        const auto xml = c.toValueTree().toXmlString();

        EXPECT_EQ(d.id, c.id) << xml;
        EXPECT_EQ(d.name, c.name) << xml;
        EXPECT_EQ(d.kind, c.kind) << xml;
        EXPECT_TRUE(near(d.min, c.min) && near(d.max, c.max)) << xml;
        EXPECT_TRUE(near(d.stepSize, c.stepSize) && near(d.middlePosition, c.middlePosition)) << xml;
        EXPECT_TRUE(near(d.defaultValue, c.defaultValue)) << xml;
        EXPECT_EQ(d.suffix, c.suffix) << xml;
        EXPECT_EQ(d.mode, c.mode) << xml;
        EXPECT_EQ(d.items, c.items) << xml;
        EXPECT_EQ(d.meta, c.meta) << xml;

        // the host's parameters are the described ones, bound to the compiled components
        auto* hostParameter = dynamic_cast<ScriptedControlAudioParameter*>(fp->getParameters()[static_cast<int>(i)]);
        ASSERT_NE(hostParameter, nullptr);
        EXPECT_EQ(hostParameter->getComponentId().toString(), c.id);
        // Bound means that the parameter described in advance has been joined to its component, so
        // a host's change has a control to go to.
        EXPECT_TRUE(hostParameter->isBound()) << c.id;
    }
}

/** A new plug-in as a host makes it: its interface waits for a first use. */
class InterfaceFirstUse : public InterfaceRestore
{
protected:
    // Replaces the parent's SetUp altogether, because that one compiles and prepares, and either
    // would use up the first use these tests are about.
    void SetUp() override { start(false); }

    int numComponents() const { return ui->getScriptingContent()->getNumComponents(); }

    /** The settings the host parameters of a compiled instance stand for
        after the host set them to these values. */
    std::vector<double> settingsForHostValues(const std::vector<float>& values)
    {
        start(true);
        fp->prepareToPlay(48000.0, 256);

        for (int i = 0; i < quarnorvel::ParameterTable::numParameters; ++i)
            hostParameter(i)->setValue(values[static_cast<size_t>(i)]);

        // Changes made through setValue are picked up by polling, so the loop runs before the
        // controls are read.
        runLoop(100);
        return interfaceSettings();
    }

    static std::vector<float> movedHostValues()
    {
        std::vector<float> values;

        // Spreads the values over the range with the remainder: 0.37, 0.66, 0.95, then 1.24
        // becomes 0.24. Neighbouring parameters thus get different values, and one that was
        // applied to the wrong parameter would show.
        for (int i = 0; i < quarnorvel::ParameterTable::numParameters; ++i)
            values.push_back(std::fmod(0.37f + 0.29f * static_cast<float>(i), 1.0f));

        return values;
    }
};

// Everything the host sees here comes from the descriptions, because there are no components yet.
TEST_F(InterfaceFirstUse, AFreshInstanceCompilesNothingAndShowsTheHostItsDefaults)
{
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(fp->areScriptsDeferred());
    EXPECT_EQ(numComponents(), 0) << "the scan of a host compiles nothing";
    ASSERT_GE(fp->getParameters().size(), quarnorvel::ParameterTable::numParameters);

    for (int i = 0; i < quarnorvel::ParameterTable::numParameters; ++i)
    {
        auto* p = hostParameter(i);
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->isBound());
        // The parameter knows the name of its component before that component exists, which is
        // what the later bind can go by.
        EXPECT_EQ(p->getComponentId().toString(), quarnorvel::ParameterTable::rows[i].name);
        EXPECT_NEAR(p->getValue(), p->getDefaultValue(), 1.0e-6f) << quarnorvel::ParameterTable::rows[i].name;
    }
}

TEST_F(InterfaceFirstUse, EachFirstUseCompilesTheInterfaceAndBindsTheHostParameters)
{
    const bool hasDisplay = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;

    // Each entry is one way in which a host may need the compiled interface for the first time.
    struct FirstUse
    {
        const char* name;
        std::function<void(FrontendProcessor&)> use;
    };

    // a host asks for the state of a new instance at once: that compiles nothing
    juce::MemoryBlock defaultState;
    // Taken from the still uncompiled instance; the second entry below restores it into a new one.
    fp->getStateInformation(defaultState);
    EXPECT_TRUE(fp->areScriptsDeferred());
    EXPECT_EQ(numComponents(), 0);

    const FirstUse uses[] = {
        {"prepareToPlay", [](FrontendProcessor& p) { p.prepareToPlay(48000.0, 256); }},
        {"setStateInformation", [&](FrontendProcessor& p)
         { p.setStateInformation(defaultState.getData(), static_cast<int>(defaultState.getSize())); }},
        {"a preset load",
         [](FrontendProcessor& p)
         {
             juce::ValueTree preset("Preset");
             // The smallest preset that addresses the interface: it names the processor and has no
             // values, so the defaults must still stand afterwards.
             preset.addChild(juce::ValueTree("Content").setProperty("Processor", "Interface", nullptr), -1, nullptr);
             p.getUserPresetHandler().loadPresetTree(preset, {}, {}, false);
         }},
        {"an editor",
         [hasDisplay](FrontendProcessor& p)
         {
             // The editor is destroyed as soon as it is made, since creating it is the use that
             // matters.
             if (hasDisplay)
                 std::unique_ptr<juce::AudioProcessorEditor>(p.createEditor()).reset();
         }},
    };

    for (const auto& u : uses)
    {
        if (!hasDisplay && juce::String(u.name) == "an editor")
            continue;

        // A new instance for each way, because the one before has compiled and has no first use
        // left.
        start(false);
        ASSERT_TRUE(fp->areScriptsDeferred()) << u.name;
        u.use(*fp);
        runLoop(50);

        EXPECT_FALSE(fp->areScriptsDeferred()) << u.name;
        EXPECT_TRUE(compiled()) << u.name << ": " << error();
        EXPECT_GT(numComponents(), 0) << u.name;

        for (int i = 0; i < quarnorvel::ParameterTable::numParameters; ++i)
            EXPECT_TRUE(hostParameter(i)->isBound()) << u.name << ": " << quarnorvel::ParameterTable::rows[i].name;

        const auto shown = interfaceSettings();

        for (int i = 0; i < quarnorvel::ParameterTable::numParameters; ++i)
        {
            const auto& row = quarnorvel::ParameterTable::rows[i];
            // The shown value may be off by one engine step, as a default can pass through the
            // host's 0 to 1 number in single precision on its way to the control.
            EXPECT_TRUE(sameWithinTheEnginesStep(row, shown[static_cast<size_t>(i)], row.defaultValue))
                << u.name << ": " << row.name << " at " << shown[static_cast<size_t>(i)];
        }
    }
}

// Values set while there is no interface are held by the parameters alone. They must survive
// reading the state, be applied when the components are bound, and come back from both states: the
// one saved before the compile and the one saved after it.
TEST_F(InterfaceFirstUse, HostChangesBeforeTheFirstUseReachTheEngineTheInterfaceAndAReopenedSession)
{
    const auto values = movedHostValues();
    // Worked out first, since the helper swaps the fixture's plug-in for a compiled one.
    const auto expected = settingsForHostValues(values);

    // the host sets every parameter before it prepares: half on the message thread
    start(false);

    for (int i = 0; i < quarnorvel::ParameterTable::numParameters; i += 2)
        hostParameter(i)->setValue(values[static_cast<size_t>(i)]);

    // The odd parameters are set from another thread, as hosts may do, and the even ones above on
    // the message thread. The join comes before the checks, so the held values are read without a
    // race.
    std::thread other(
        [&]
        {
            for (int i = 1; i < quarnorvel::ParameterTable::numParameters; i += 2)
                hostParameter(i)->setValue(values[static_cast<size_t>(i)]);
        });
    other.join();
    runLoop(50);

    for (int i = 0; i < quarnorvel::ParameterTable::numParameters; ++i)
        EXPECT_NEAR(hostParameter(i)->getValue(), values[static_cast<size_t>(i)], 1.0e-6f) << "held";

    // the state before the compile holds them too
    juce::MemoryBlock heldState;
    fp->getStateInformation(heldState);
    // Reading the state must not count as a first use, or this test would go on with a compiled
    // instance.
    EXPECT_TRUE(fp->areScriptsDeferred());

    fp->prepareToPlay(48000.0, 256);
    processBlocks(1);
    // The prepare was the first use, so the controls came into being with their defaults and the
    // held values had to replace them.
    expectAllHold(expected, "applied at the bind");

    juce::MemoryBlock state;
    fp->getStateInformation(state);

    // a reopened session: a new instance whose first use is the restore
    for (const auto* saved : {&state, &heldState})
    {
        // The restore is the first use here, so compiling and taking over the state happen in the
        // same call, before the prepare.
        start(false);
        fp->setStateInformation(saved->getData(), static_cast<int>(saved->getSize()));
        fp->prepareToPlay(48000.0, 256);
        processBlocks(1);
        expectAllHold(expected, saved == &state ? "restored into a new instance"
                                                : "the state saved before the compile, restored");
    }
}

// Three threads meet at an instance that has not compiled. The state restored and the values
// automated are the same, so every order has one right result and the test need not know who came
// first; the reader just must not disturb the others.
TEST_F(InterfaceFirstUse, AStateRestoreStateReadsAndAutomationOnSeveralThreadsBeforeTheCompileAgree)
{
    const auto values = movedHostValues();
    const auto expected = settingsForHostValues(values);

    // the state of an uncompiled instance at these values
    start(false);

    for (int i = 0; i < quarnorvel::ParameterTable::numParameters; ++i)
        hostParameter(i)->setValue(values[static_cast<size_t>(i)]);

    juce::MemoryBlock heldState;
    fp->getStateInformation(heldState);
    start(false);

    // A starting gate: each thread counts itself in and spins until all three have arrived, which
    // makes their work overlap as far as possible.
    std::atomic<int> ready{0};
    const auto waitForAll = [&ready]
    {
        ready.fetch_add(1);

        while (ready.load() < 3)
            std::this_thread::yield();
    };

    // whichever comes first, the restore and the automation agree
    std::vector<juce::MemoryBlock> reads(8);
    std::thread reader(
        [&]
        {
            waitForAll();

            for (auto& r : reads)
                fp->getStateInformation(r);
        });
    std::thread restorer(
        [&]
        {
            waitForAll();
            fp->setStateInformation(heldState.getData(), static_cast<int>(heldState.getSize()));
        });
    std::thread automation(
        [&]
        {
            waitForAll();

            for (int i = 0; i < quarnorvel::ParameterTable::numParameters; ++i)
                hostParameter(i)->setValue(values[static_cast<size_t>(i)]);
        });

    reader.join();
    restorer.join();
    automation.join();

    EXPECT_FALSE(fp->areScriptsDeferred());
    EXPECT_TRUE(compiled()) << error();

    // What a read holds depends on when it fell, so it is just required to hold something.
    for (const auto& r : reads)
        EXPECT_GT(r.getSize(), 0u);

    // changes the bind did not see yet reach the interface at the next poll
    runLoop(100);
    fp->prepareToPlay(48000.0, 256);
    processBlocks(1);
    expectAllHold(expected, "after a restore, reads and automation on three threads");
}

/** Counts what the host hears of one parameter. */
struct HeardChanges : public juce::AudioProcessorParameter::Listener
{
    // Value changes are counted and gestures are left out, so the begin and end of a gesture
    // around a change do not raise the number.
    void parameterValueChanged(int, float) override { ++changes; }
    void parameterGestureChanged(int, bool) override {}

    int changes = 0;
};

// One preset load sets a control, runs its callback and updates the host's parameter. The host
// must hear of this once; a second notice could be recorded as a further automation point.
TEST_F(InterfaceScript, APresetLoadReachesTheHostOncePerChangedSetting)
{
    ASSERT_TRUE(compiled()) << error();
    const auto attack = quarnorvel::ParameterTable::indexOf("bw_attack");
    auto* parameter = fp->getParameters()[attack];
    ASSERT_NE(parameter, nullptr);

    HeardChanges heard;
    parameter->addListener(&heard);
    ASSERT_TRUE(run("qoLoadPreset(qoFindPreset(\"Chamber Violin\"));").wasOk());
    // Waits well past the first notice, so that a repeated one would be counted too.
    runLoop(300);
    // The listener is a local object, so it is taken off before it goes out of scope, ahead of the
    // checks.
    parameter->removeListener(&heard);

    EXPECT_EQ(heard.changes, 1);
    EXPECT_EQ(parameter->getCurrentValueAsText(), "180ms");
    EXPECT_NEAR(static_cast<double>(component("bw_attack")->getValue()), 180.0, 1.0e-6);
}

// The zoom is set through the script function behind the menu, and the size is read from the
// editor that is open at that time. The base size of 1280 x 760 is entry 2; entry 1 is 0.85 of it,
// 1088 x 646.
TEST_F(InterfaceScript, EachWindowSizeOfTheMenuSizesTheEditor)
{
    ASSERT_TRUE(compiled()) << error();

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    std::unique_ptr<juce::AudioProcessorEditor> editor(fp->createEditor());
    ASSERT_NE(editor, nullptr);

    struct Size
    {
        int width;
        int height;
    };

    // 75, 85, 100, 115, 130 and 150 %; the editor scales in single precision (760 x 1.3f = 987.99)
    const Size sizes[] = {{960, 570}, {1088, 646}, {1280, 760}, {1472, 874}, {1664, 987}, {1920, 1140}};

    for (int i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(run("qoSetZoom(" + juce::String(i) + ");").wasOk());
        runLoop(100);
        EXPECT_EQ(editor->getWidth(), sizes[i].width) << i;
        EXPECT_EQ(editor->getHeight(), sizes[i].height) << i;
    }

    // Puts the zoom back to 100 %, so the chosen size does not stay behind for an instance made
    // later.
    ASSERT_TRUE(run("qoSetZoom(2);").wasOk());
    runLoop(50);
}

TEST_F(InterfaceScript, TheDisplayFollowsThePlayingAndFallsBackInSilence)
{
    ASSERT_TRUE(compiled()) << error();
    fp->prepareToPlay(48000.0, 512);

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    double phase = 0.0;

    // a plucked 196 Hz string, then silence, each block with a pause for the timer
    const auto play = [&](int blocks, bool sound)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 512; ++i)
            {
                const auto x = sound ? static_cast<float>(0.4 * std::sin(phase) + 0.1 * std::sin(2.0 * phase)) : 0.0f;
                phase += 2.0 * juce::MathConstants<double>::pi * 196.0 / 48000.0;
                buffer.setSample(0, i, x);
                buffer.setSample(1, i, x);
            }

            fp->processBlock(buffer, midi);
            runLoop(5);
        }
    };

    const auto shown = [this](const char* what) { return static_cast<double>(eval(what)); };

    EXPECT_LE(shown("InMeter.getValue()"), -99.0) << "silence before the first block";

    play(120, true);
    const auto inWhilePlaying = shown("InMeter.getValue()");
    EXPECT_GT(inWhilePlaying, -40.0);
    EXPECT_GT(shown("OutMeter.getValue()"), -60.0);
    EXPECT_NE(eval("Confidence.get(\"text\")").toString(), "") << "the confidence shows";

    // 200 silent blocks are about 2.1 s of audio, and the meter is compared with its own earlier
    // reading, so the test does not depend on the exact level of the tone.
    play(200, false);
    EXPECT_LT(shown("InMeter.getValue()"), inWhilePlaying - 20.0) << "the meter falls back";
}

/** The widget of a script component in an editor, by the component's name. */
juce::Component* findWidget(juce::Component& parent, const juce::String& id)
{
    // Goes through the children depth first, testing a child before its own children; the first
    // match is returned and null means there is none.
    for (auto* child : parent.getChildren())
    {
        if (child->getComponentID() == id)
            return child;

        if (auto* found = findWidget(*child, id))
            return found;
    }

    return nullptr;
}

TEST_F(InterfaceScript, AClickOnTheWindowSizeOffersTheSizesAndSetsTheChosenOne)
{
    ASSERT_TRUE(compiled()) << error();

    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    std::unique_ptr<juce::AudioProcessorEditor> editor(fp->createEditor());
    ASSERT_NE(editor, nullptr);
    runLoop(100);
    auto* menu = findWidget(*editor, "ZoomMenu");
    ASSERT_NE(menu, nullptr);

    test::ScriptedDialogPresenter presenter;
    // Answers the menu in place of a user. Entries count from 1, so 2 is the 85 % entry and the
    // editor should become 1088 x 646.
    presenter.menuAnswer = 2; // the second item
    const auto now = juce::Time::getCurrentTime();
    // A left click built by hand, with the widget as both the target and the origin, given
    // straight to the widget without any window system in between.
    const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f},
                                 juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure, 0.0f,
                                 0.0f, 0.0f, 0.0f, menu, menu, now, {5.0f, 5.0f}, now, 1, false);
    menu->mouseDown(click);
    runLoop(200);

    // One menu must have been asked for; its entries are checked as a whole, so their order counts
    // as well.
    ASSERT_EQ(presenter.menus.size(), 1u);
    EXPECT_EQ(presenter.menus[0].joinIntoString("|"), "75 %|85 %|100 %|115 %|130 %|150 %");
    EXPECT_EQ(editor->getWidth(), 1088);
    EXPECT_EQ(editor->getHeight(), 646);

    ASSERT_TRUE(run("qoSetZoom(2);").wasOk());
    runLoop(50);
}

// The header names the instrument the menu shows: until the engine has
// finished an attempt for it, that instrument is loading, whatever the
// attempt before left.
TEST_F(InterfaceScript, TheHeaderShowsTheChosenInstrumentLoading)
{
    ASSERT_TRUE(compiled()) << error();

    // chosen is the instrument of the menu, attempted the one the loader last finished with, or -1
    // for none, and bank the number of the loader's state.
    struct Case
    {
        const char* moment;
        int chosen, attempted, bank;
        const char* state;
        const char* name;
    };

    const Case cases[] = {
        {"nothing attempted, no bank", 0, -1, 0, "NOT FOUND", "--"},
        {"the first load", 0, -1, 1, "LOADING", "Violin"},
        {"loaded", 0, 0, 2, "READY", "Violin"},
        {"stepped, the loader not yet at it", 2, 0, 2, "LOADING", "Cello"},
        {"stepped, loading", 2, 0, 1, "LOADING", "Cello"},
        {"stepped on while loading", 6, 2, 1, "LOADING", "Flute"},
        {"a broken bank", 6, 6, 3, "ERROR", "Flute"},
        {"a missing bank", 5, 5, 0, "NOT FOUND", "Cello Section"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.moment);
        // The display values are written and the tick is called in one run, so an update from the
        // engine cannot come in between. Slot 13 takes the attempted instrument and slot 6 the
        // state. With 2 chosen, 0 attempted and state 2, the header says LOADING and not READY,
        // because the ready bank is the old one.
        ASSERT_TRUE(run("QO_CONTROLS[QO_INST_INDEX].setValue(" + juce::String(c.chosen + 1) + "); QO_VALUES[13] = " +
                        juce::String(c.attempted) + "; QO_VALUES[6] = " + juce::String(c.bank) + "; qoTick();")
                        .wasOk());
        EXPECT_EQ(eval("BankState.get(\"text\")").toString(), c.state);
        EXPECT_EQ(eval("HeaderInstrument.get(\"text\")").toString(), c.name);
    }
}

/** Blocks of a plucked 196 Hz string (or silence) straight into the
    plug-in, the message thread running nothing meanwhile. */
class BlockPlayer
{
public:
    explicit BlockPlayer(FrontendProcessor& p) : fp(p) {}

    void play(int blocks, bool sound)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 512; ++i, ++position)
            {
                // The time starts again every 48000 samples, so the string is plucked anew each
                // second and has faded to e^-2, about 0.14, by then. 196 Hz completes whole cycles
                // in a second, so the sine itself continues without a jump.
                const double t = static_cast<double>(position % 48000) / 48000.0;
                const double w = 2.0 * juce::MathConstants<double>::pi * 196.0 * t;
                const auto x =
                    sound ? static_cast<float>(std::exp(-2.0 * t) * (0.4 * std::sin(w) + 0.1 * std::sin(2.0 * w)))
                          : 0.0f;
                buffer.setSample(0, i, x);
                buffer.setSample(1, i, x);
            }

            fp.processBlock(buffer, midi);
        }
    }

private:
    FrontendProcessor& fp;
    juce::AudioBuffer<float> buffer{2, 512};
    juce::MidiBuffer midi;
    // Counts on through silence and between calls, so a later call goes on within the same second
    // of the string.
    juce::int64 position = 0;
};

class InterfaceWithBank : public InterfaceScript
{
protected:
    // The home member exists before SetUp runs, so the folder asked for here is the one the
    // plug-in made further down will search.
    void SetUp() override
    {
        // a violin bank of looped sines, before the first prepare chooses the folder
        const auto folder = FrontendHandler::getAppDataDirectory();
        ASSERT_TRUE(folder.createDirectory());
        quarnorvel::ModelBankWriter writer;

        // Every third note from 40 to 88 gives 17 recordings. The frequency is that of the equal
        // tempered scale, where note 57 is 440 * 2^-1 = 220 Hz. Note 55, the 196 Hz of the
        // player's string, is among them.
        for (int note = 40; note <= 88; note += 3)
            writer.recordings.push_back(quarnorvel::ModelBankWriter::sine(
                note, 0, 12000, 440.0 * std::pow(2.0, (note - 69) / 12.0), writer.sampleRate, 0.4));

        ASSERT_TRUE(writer.writeFile(folder.getChildFile("violin.qob").getFullPathName().toStdString()));
        InterfaceScript::SetUp();
    }

    quarnorvel::BankLoader& loader() const
    {
        // the test holds the loader's thread at its steps
        auto* engine = const_cast<quarnorvel::Engine*>(EngineNodeAccess::engineOf(*engineEffect()));
        return engine->getPlayer().getLoader();
    }

    juce::String header()
    {
        // State and instrument are read as one text, so a test that waits for it waits for the
        // pair and not for either half.
        return eval("BankState.get(\"text\")").toString() + " / " + eval("HeaderInstrument.get(\"text\")").toString();
    }

    /** Runs the message loop until the header shows that, 5 s at most. */
    juce::String waitForHeader(const juce::String& wanted)
    {
        for (int i = 0; i < 100 && header() != wanted; ++i)
            runLoop(50);

        return header();
    }
};

// The header tells the loader's state with the instrument it is about, also
// when the bank finishes loading while blocks run and the message thread
// does not, and when the blocks stop before it has loaded.
TEST_F(InterfaceWithBank, TheHeaderShowsTheLoadedBankOnceBlocksStop)
{
    struct Case
    {
        const char* moment;
        bool untilLoaded;
    };

    for (const auto& c : {Case{"the bank loaded while blocks ran", true}, Case{"one block, then none", false}})
    {
        // A new plug-in for each case, since the loader of the one before has loaded its bank
        // already.
        SCOPED_TRACE(c.moment);
        start();
        ASSERT_TRUE(compiled()) << error();
        ASSERT_NE(engineEffect(), nullptr);
        fp->prepareToPlay(48000.0, 512);
        BlockPlayer player(*fp);
        player.play(1, true);

        if (c.untilLoaded)
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 5000;

            // Blocks run without the message loop, so the interface cannot paint while the bank
            // arrives. The time limit keeps a failed load from looping on; the assertion below
            // then reports it.
            while (loader().getState() != quarnorvel::BankLoader::Ready &&
                   juce::Time::getMillisecondCounter() < deadline)
                player.play(1, true);

            ASSERT_EQ(loader().getState(), quarnorvel::BankLoader::Ready);
            // A few more blocks after the load, which are the last the plug-in gets: what the
            // header shows next has to come without any further block.
            player.play(4, true);
        }

        EXPECT_EQ(waitForHeader("READY / Violin"), juce::String("READY / Violin"));
    }
}

/** Holds the bank loader's thread at every status it tells, once the display
    has it, until the test lets it go on: the loader is restarted with this
    in front of the node's listener, and given back to it at the end. */
class LoaderSteps
{
public:
    // The node's listener and its context are read first, because the body replaces them and the
    // destructor needs them again.
    explicit LoaderSteps(quarnorvel::BankLoader& l)
        : loader(l), forward(l.getStatusListener()), context(l.getStatusListenerContext())
    {
        const auto folder = loader.getFolder();
        // The loader is stopped while its listener is exchanged, so its thread cannot call one
        // function with the context of the other. The folder is remembered beforehand and passed
        // on, so the restart looks in the same place.
        loader.stop();
        loader.setStatusListener(&LoaderSteps::told, this);
        loader.start(folder, quarnorvel::InstrumentTable::stems, quarnorvel::InstrumentTable::numInstruments);
    }

    ~LoaderSteps()
    {
        {
            const std::lock_guard<std::mutex> sl(lock);
            // The thread may be held inside told at this moment. It has to be let go before the
            // loader is stopped, since a thread that waits for the test would not come to its end.
            running = false;
        }

        wake.notify_all();
        const auto folder = loader.getFolder();
        loader.stop();
        loader.setStatusListener(forward, context);
        loader.start(folder, quarnorvel::InstrumentTable::stems, quarnorvel::InstrumentTable::numInstruments);
    }

    /** The next status told, the loader thread held at it; false when none
        came within 5 s. */
    bool next(quarnorvel::BankLoader::Status& status)
    {
        std::unique_lock<std::mutex> sl(lock);

        // The counters are compared under the lock, so a status told before this call is not
        // missed: held is then already above released and the wait returns at once.
        if (!wake.wait_for(sl, std::chrono::seconds(5), [this] { return held > released; }))
            return false;

        status = last;
        return true;
    }

    /** Lets the loader thread go on from the status it is held at. */
    void release()
    {
        {
            const std::lock_guard<std::mutex> sl(lock);
            // Everything told so far counts as released. With one status held, held is 1 and
            // released goes from 0 to 1, which ends the wait in told.
            released = held;
        }

        wake.notify_all();
    }

private:
    // Runs on the loader's thread. It is static because the loader takes a plain function with a
    // context pointer, and that pointer is this object.
    static void told(void* self, quarnorvel::BankLoader::Status status)
    {
        auto& s = *static_cast<LoaderSteps*>(self);
        // The node's listener comes first and outside the lock, so by the time the test learns of
        // the status the display has it.
        s.forward(s.context, status);

        std::unique_lock<std::mutex> sl(s.lock);
        s.last = status;
        ++s.held;
        s.wake.notify_all();
        // Holds the loader's thread until its status is released or the object is going away; the
        // condition also covers wake-ups meant for the other side.
        s.wake.wait(sl, [&s] { return !s.running || s.released >= s.held; });
    }

    quarnorvel::BankLoader& loader;
    quarnorvel::BankLoader::StatusListener forward;
    void* context;
    std::mutex lock;
    std::condition_variable wake;
    quarnorvel::BankLoader::Status last;
    int held = 0, released = 0;
    bool running = true;
};

// The header's state, name and range come from one loaded instrument and
// name the one the menu shows, however the loader's steps, the host's blocks
// and the message thread's painting fall: the loader is held at each of its
// steps, and the header is painted before and after blocks run there.
TEST_F(InterfaceWithBank, TheHeaderNamesOneInstrumentBetweenTheLoadersSteps)
{
    struct Bank
    {
        int instrument;
        const char* stem;
        int lowest, highest;
    };

    // The ranges differ from one another, so a range left over from another instrument is
    // recognised by its numbers alone.
    const Bank banks[] = {{0, "violin", 40, 88}, {3, "bass", 28, 55}, {2, "cello", 36, 75}};
    const auto folder = FrontendHandler::getAppDataDirectory();

    for (const auto& b : banks)
    {
        quarnorvel::ModelBankWriter writer;

        // The step is 3, but the last one is shortened to land on the highest note, so the bank's
        // range ends exactly where the table says; passing the highest note ends the loop.
        for (int note = b.lowest; note <= b.highest;
             note = note == b.highest ? note + 1 : std::min(note + 3, b.highest))
            writer.recordings.push_back(quarnorvel::ModelBankWriter::sine(
                note, 0, 12000, 440.0 * std::pow(2.0, (note - 69) / 12.0), writer.sampleRate, 0.4));

        ASSERT_TRUE(
            writer.writeFile(folder.getChildFile(juce::String(b.stem) + ".qob").getFullPathName().toStdString()));
    }

    // The plug-in of SetUp may have loaded the violin bank already, so a new one is started after
    // all the files are written.
    start();
    ASSERT_TRUE(compiled()) << error();
    fp->prepareToPlay(48000.0, 512);
    BlockPlayer player(*fp);
    player.play(1, true);

    // the tick is the test's, and the interface's own timer does not paint
    ASSERT_TRUE(run("QO_TIMER.stopTimer();").wasOk());
    auto* menu = dynamic_cast<ScriptedControlAudioParameter*>(
        fp->getParameters()[quarnorvel::ParameterTable::indexOf("vn_inst")]);
    ASSERT_NE(menu, nullptr);
    const auto* engine = EngineNodeAccess::engineOf(*engineEffect());

    // Knows the three instruments of the table above; anything that is neither 0 nor 2 is taken as
    // the double bass.
    const auto nameOf = [](int instrument) {
        return juce::String(instrument == 0 ? "Violin" : instrument == 2 ? "Cello" : "Double Bass");
    };

    // the header as painted now, against the menu and the named bank
    const auto expectOneInstrument = [&](const char* moment, int chosen)
    {
        const auto state = eval("BankState.get(\"text\")").toString();
        const auto name = eval("HeaderInstrument.get(\"text\")").toString();
        const int lowest = static_cast<int>(eval("NoteDisplay.data.lo"));
        const int highest = static_cast<int>(eval("NoteDisplay.data.hi"));
        const auto shown = state + " / " + name + " / " + juce::String(lowest) + "-" + juce::String(highest);

        EXPECT_EQ(name, nameOf(chosen)) << moment << ": " << shown;
        EXPECT_TRUE(state == "READY" || state == "LOADING") << moment << ": " << shown;

        if (state == "READY")
        {
            // A READY header must carry the range of the chosen bank and not just any valid one.
            for (const auto& b : banks)
                if (b.instrument == chosen)
                {
                    EXPECT_TRUE(lowest == b.lowest && highest == b.highest) << moment << ": " << shown;
                }
        }
        else
        {
            // While loading, the range is empty. The old bank's notes beside the new instrument's
            // name would be the very mixture this test looks for.
            EXPECT_TRUE(lowest == 0 && highest == 0) << moment << ", a range beside LOADING: " << shown;
        }

        return state;
    };

    // Restarts the loader, so the first round below sees the violin being loaded from its first
    // status on, although it may have been loaded before.
    LoaderSteps steps(loader());
    int chosen = 0;

    // The round with -1 leaves the menu alone and follows that first load; the others step to the
    // bass, the cello and back to the violin.
    for (const int next : {-1, 3, 2, 0})
    {
        if (next >= 0)
        {
            // the host steps the menu; its callback shows the change before any tick
            menu->setValueNotifyingHost(menu->getRange().convertTo0to1(static_cast<float>(next + 1)));
            chosen = next;

            // The message loop runs until the engine has the new instrument, 200 rounds of 5 ms at
            // most. The loader is not told to go on here, so the header has to say LOADING out of
            // the choice alone.
            for (int i = 0; i < 200 && engine->getParameter(quarnorvel::ViolinInstrument) != next; ++i)
                runLoop(5);

            ASSERT_EQ(engine->getParameter(quarnorvel::ViolinInstrument), next);
            EXPECT_EQ(expectOneInstrument("the menu stepped", chosen), "LOADING");
            player.play(2, true);
        }

        // through the loader's steps until it has loaded the chosen bank
        for (int step = 0; step < 40; ++step)
        {
            quarnorvel::BankLoader::Status status;
            ASSERT_TRUE(steps.next(status));

            // The loader stands still between next and release, so both ticks in this round paint
            // the same loader state and differ just by the blocks run in between.
            ASSERT_TRUE(run("qoTick();").wasOk());
            const auto before = expectOneInstrument("a step, before blocks", chosen);
            player.play(2, true);
            runLoop(10);
            ASSERT_TRUE(run("qoTick();").wasOk());
            const auto after = expectOneInstrument("a step, after blocks", chosen);

            // Released after both looks, and also in the last round, so the thread is not left
            // held when the loop ends.
            steps.release();

            // A Ready of the instrument before may still come first, so the loop goes on until the
            // ready bank is the chosen one. 40 steps are the limit.
            if (status.state == quarnorvel::BankLoader::Ready && status.instrument == chosen)
            {
                EXPECT_EQ(before, "READY");
                EXPECT_EQ(after, "READY");
                break;
            }
        }

        EXPECT_EQ(loader().getStatus().instrument, chosen);
    }

    // The test had taken over the ticks; the interface gets its own timer back.
    ASSERT_TRUE(run("QO_TIMER.startTimer(40);").wasOk());
}

// The dynamics bar shows the dynamics of a voice that sounds: none once the
// voices have ended, however slowly the tracked dynamics fall.
TEST_F(InterfaceWithBank, TheDynamicsBarIsEmptyWithoutAVoice)
{
    ASSERT_TRUE(compiled()) << error();
    fp->prepareToPlay(48000.0, 512);
    BlockPlayer player(*fp);
    ASSERT_TRUE(quarnorvel::test::waitFor([&] { return loader().getState() == quarnorvel::BankLoader::Ready; }));

    double shownWhilePlaying = 0.0;

    for (int b = 0; b < 60; ++b)
    {
        player.play(1, true);
        runLoop(5);
        // The highest value seen is kept, as the bar may show nothing in the first blocks, before
        // a voice has started.
        shownWhilePlaying = std::max(shownWhilePlaying, static_cast<double>(eval("NoteDisplay.data.dyn")));
    }

    EXPECT_GT(shownWhilePlaying, 0.2) << "a sounding voice shows its dynamics";

    const auto* engine = EngineNodeAccess::engineOf(*engineEffect());

    // Silence until the engine counts no voice, 400 blocks or about 4.3 s of audio at most. The
    // message loop does not run meanwhile.
    for (int b = 0; b < 400 && engine->getDisplayValue(quarnorvel::Engine::Voices) > 0.0f; ++b)
        player.play(1, false);

    ASSERT_EQ(engine->getDisplayValue(quarnorvel::Engine::Voices), 0.0f);
    // Without this the last check would prove nothing: the engine's own number must still be up
    // while the bar shows 0.
    ASSERT_GT(engine->getDisplayValue(quarnorvel::Engine::Dynamics), 0.2f) << "the tracked dynamics linger";
    // One more block after the last voice has ended, then time for the timer to paint what it
    // left.
    player.play(1, false);
    runLoop(200);
    EXPECT_EQ(static_cast<int>(eval("NoteDisplay.data.voices")), 0);
    EXPECT_EQ(static_cast<double>(eval("NoteDisplay.data.dyn")), 0.0);
}

// The meters show what sounds: in silence after playing, and once the blocks
// stop in the middle of it, they fall to nothing, the swell too.
TEST_F(InterfaceWithBank, TheMetersShowWhatSounds)
{
    // Two ways to become quiet: blocks of silence that go on, where the engine's own values fall,
    // and blocks that stop, where no new values come from the engine.
    struct Case
    {
        const char* after;
        bool blocksGoOn;
    };

    for (const auto& c : {Case{"silence", true}, Case{"the last block", false}})
    {
        SCOPED_TRACE(c.after);
        start();
        ASSERT_TRUE(compiled()) << error();
        fp->prepareToPlay(48000.0, 512);
        BlockPlayer player(*fp);
        ASSERT_TRUE(quarnorvel::test::waitFor([&] { return loader().getState() == quarnorvel::BankLoader::Ready; }));

        for (int b = 0; b < 60; ++b)
        {
            player.play(1, true);
            runLoop(5);
        }

        // The swell and the bow meter must be up before either way of falling silent is tried.
        ASSERT_NE(eval("Swell.get(\"text\")").toString(), "SWELL 0 %") << "the bow voice swells while it plays";
        ASSERT_GT(static_cast<double>(eval("BowMeter.getValue()")), -60.0);

        const auto* engine = EngineNodeAccess::engineOf(*engineEffect());

        if (c.blocksGoOn)
        {
            // Asks the engine and not the interface, with -70 dB as the limit, which lies below
            // the -60 that the meters are compared with at the end.
            const auto sounds = [engine]
            {
                return engine->getDisplayValue(quarnorvel::Engine::BowDb) > -70.0f ||
                       engine->getDisplayValue(quarnorvel::Engine::ViolinDb) > -70.0f;
            };

            for (int b = 0; b < 2000 && sounds(); ++b)
                player.play(1, false);

            ASSERT_FALSE(sounds());
            // The engine's swell stays above 0.9 although nothing sounds, so the 0 % expected
            // below has to be the interface's doing.
            ASSERT_GT(engine->getDisplayValue(quarnorvel::Engine::Swell), 0.9f) << "the swell stays open in silence";
            player.play(1, false);
            runLoop(200);
        }
        else
        {
            // No block is sent any more, and the loop waits up to 3 s for the input meter to fall
            // by itself.
            for (int i = 0; i < 60 && static_cast<double>(eval("InMeter.getValue()")) > -99.0; ++i)
                runLoop(50);

            EXPECT_LE(static_cast<double>(eval("InMeter.getValue()")), -99.0) << "the last block's level stays";
            EXPECT_LE(static_cast<double>(eval("OutMeter.getValue()")), -99.0);
            EXPECT_EQ(static_cast<int>(eval("NoteDisplay.data.note")), -1);
            EXPECT_EQ(static_cast<int>(eval("NoteDisplay.data.voices")), 0);
            EXPECT_EQ(eval("Confidence.get(\"text\")").toString(), "CONF 0 %");
        }

        // These hold for both ways. The bank's state and name stay, because the instrument is
        // still loaded when nothing sounds.
        EXPECT_EQ(eval("Swell.get(\"text\")").toString(), "SWELL 0 %");
        EXPECT_LE(static_cast<double>(eval("BowMeter.getValue()")), -60.0);
        EXPECT_LE(static_cast<double>(eval("VoiceMeter.getValue()")), -60.0);
        EXPECT_EQ(header(), "READY / Violin");
    }
}

// Without a note the note box shows no pitch bend: neither the cents nor the
// needle.
TEST_F(InterfaceScript, TheNoteBoxShowsNoCentsWithoutANote)
{
    ASSERT_TRUE(compiled()) << error();

    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    std::unique_ptr<juce::AudioProcessorEditor> editor(fp->createEditor());
    ASSERT_NE(editor, nullptr);
    runLoop(100);
    auto* box = findWidget(*editor, "NoteDisplay");
    ASSERT_NE(box, nullptr);

    // bright pixels of the cents line and of the needle above and below its track
    const auto bendPixels = [&](double note)
    {
        // Slot 2 is the note and slot 10 the cents. The bend is 40 cents in both calls, so the
        // note alone decides whether anything is drawn.
        EXPECT_TRUE(run("QO_VALUES[2] = " + juce::String(note) + "; QO_VALUES[10] = 40; qoTick();").wasOk());
        runLoop(150);
        const auto image = box->createComponentSnapshot(box->getLocalBounds(), true, 1.0f);
        int count = 0;

        // Looks at the rows 96 to 133 and the columns 20 to 219 and leaves out the rows 124 to
        // 127, the track itself, which is there without a note too. A pixel counts as bright above
        // half brightness.
        for (int y = 96; y < 134; ++y)
            for (int x = 20; x < 220; ++x)
                if ((y < 124 || y >= 128) && image.getPixelAt(x, y).getBrightness() > 0.5f)
                    ++count;

        return count;
    };

    EXPECT_GT(bendPixels(64.0), 50) << "a note shows its bend";
    EXPECT_EQ(bendPixels(-1.0), 0);
}

// Text beyond the embedded faces' characters shows in a system face that has
// them, not as the faces' boxes: a preset named in Chinese in the preset bar.
TEST_F(InterfaceScript, ThePresetBarShowsCharactersBeyondTheEmbeddedFaces)
{
    ASSERT_TRUE(compiled()) << error();

    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    std::unique_ptr<juce::AudioProcessorEditor> editor(fp->createEditor());
    ASSERT_NE(editor, nullptr);
    // Fixed at the base size, so the bar is painted in a known scale whatever zoom the editor
    // opened with.
    editor->setSize(1280, 760);
    runLoop(100);
    auto* bar = findWidget(*editor, "PresetName");
    ASSERT_NE(bar, nullptr);

    // Sets the text through the script, gives it time to be painted and returns a picture of the
    // bar alone.
    const auto shown = [&](const char* name)
    {
        EXPECT_TRUE(run(juce::String(juce::CharPointer_UTF8("PresetName.set(\"text\", \"")) +
                        juce::String(juce::CharPointer_UTF8(name)) + "\");")
                        .wasOk());
        runLoop(150);
        return bar->createComponentSnapshot(bar->getLocalBounds(), true, 1.0f);
    };

    // the same characters no face has (the plane-16 private use area): the boxes
    const auto boxes = shown("\xf4\x8f\xbf\xbd\xf4\x8f\xbf\xbd \xc3\xbc");
    // Two characters, a space and the same last letter, as in the text before: if both characters
    // fell back to boxes, the two pictures would be equal.
    const auto chinese = shown("\xe9\x9f\xb3\xe8\x89\xb2 \xc3\xbc");
    bool differs = false;

    // Stops at the first pixel that differs; how many differ says nothing about which characters
    // are shown.
    for (int y = 0; y < chinese.getHeight() && !differs; ++y)
        for (int x = 0; x < chinese.getWidth() && !differs; ++x)
            differs = chinese.getPixelAt(x, y) != boxes.getPixelAt(x, y);

    EXPECT_TRUE(differs) << "the preset name shows as boxes";

    // the editor as it shows it, to be looked at
    test::renderOnBlack(*editor, "interface_preset_beyond_latin.png");
}

// The test goes through the states in time: just after the start, long after it, just after a
// load, and some time after that. The same change of the same control counts as an edit in the
// second and the last.
TEST_F(InterfaceScript, EditsCountAsTheUsersOnlyOnceStartAndLoadsHaveSettled)
{
    ASSERT_TRUE(compiled()) << error();
    // Ends with 50 ms of the message loop, so the control's callback has run before the flag is
    // read.
    const auto change = [this](double value)
    {
        ASSERT_TRUE(run("QO_CONTROLS[QO_INDEX.tone].setValue(" + juce::String(value) +
                        "); QO_CONTROLS[QO_INDEX.tone].changed();")
                        .wasOk());
        runLoop(50);
    };

    change(1.0);
    EXPECT_FALSE(static_cast<bool>(eval("qoPresetEdited"))) << "the host's first values are no edit";

    // Waits out the settling time after the start, so the next change is the user's.
    runLoop(3100);
    change(2.0);
    EXPECT_TRUE(static_cast<bool>(eval("qoPresetEdited")));
    EXPECT_EQ(eval("PresetEdited.get(\"text\")").toString(), "*") << "the header marks the edit";

    ASSERT_TRUE(run("qoLoadPreset(1);").wasOk());
    // Made right after the load, when the control callbacks of the preset itself may still arrive;
    // a change in that time must not mark the preset.
    change(3.0);
    EXPECT_FALSE(static_cast<bool>(eval("qoPresetEdited"))) << "changes right after a load belong to it";

    // The settling time after a load is much shorter than the one after the start: together with
    // the 50 ms in change, half a second has passed.
    runLoop(450);
    change(4.0);
    EXPECT_TRUE(static_cast<bool>(eval("qoPresetEdited")));
}

} // namespace
} // namespace runa
