// The broadcaster's debug display and the detail views its items register.

#include "scripting/api/ScriptBroadcasterDisplay.h"
#include "modules/modulators/VelocityModulator.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/scripting/api/ScriptCodeFixture.h"
#include "ui/widgets/DebuggableObjectMapItem.h"
#include "ui/widgets/MapItemWithScriptComponentConnection.h"
#include "ui/widgets/ModuleConnectionViewer.h"

#include <cmath>

namespace runa
{
namespace
{

using Broadcaster = ScriptingObjects::ScriptBroadcaster;

// Gives the display tests access to a script's broadcasters from C++ and a display that moves in
// steps. Timers are stopped and timerCallback() is called by hand, so a test decides how many
// ticks pass between a message and a check.
class BroadcasterDisplayTest : public test::ScriptCodeTest
{
protected:
    // Gives null if the name holds no broadcaster, for instance after a recompilation without it.
    Broadcaster* broadcaster(const juce::String& name = "b")
    {
        return dynamic_cast<Broadcaster*>(rootValue(name).getObject());
    }

    /** A display whose ticks the test makes itself. */
    std::unique_ptr<Broadcaster::Display> display()
    {
        auto d = std::make_unique<Broadcaster::Display>(broadcaster(),
                                                        ComponentForDebugInformation::findHolder(broadcaster()));
        // A tick from the running timer could come between two steps of a test and change rows,
        // value line or flash level.
        d->stop();
        return d;
    }

    // triggerClick() posts the click as a message, so the loop has to run before its effect can be
    // checked.
    static void click(juce::Button& b) { b.triggerClick(), runMessageLoop(20); }

    /** Saved as a PNG beside the test program, to be looked at. */
    static void writeBesideTheTests(const juce::Image& img, const char* name)
    {
        const auto out = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile(name);
        // A juce::FileOutputStream appends to an existing file, so the image of an earlier run has
        // to go first.
        out.deleteFile();
        juce::FileOutputStream stream(out);
        EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(img, stream));
    }
};

TEST_F(BroadcasterDisplayTest, RowsAndSize)
{
    compileOk("var got = [];"
              "var b = Engine.createBroadcaster({id: 'bc', args: {a: 1, c: 'x'}});"
              "b.addListener('plain text', 't1', function(a, c) { got.push(a + ':' + c); });"
              "b.addListener({k: 2.5}, 't2', function(a, c) {});"
              "b.addDelayedListener(500, 0, 't3', function(a, c) {});");

    auto d = display();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getWidth(), 400);
    // Each row takes 28 pixels and the strip and value line together 60, so three rows give 3 * 28
    // + 60 = 144.
    EXPECT_EQ(d->getHeight(), 144);
    ASSERT_EQ(d->getNumRows(), 3);

    // rows in target order (equal priorities: first, third, second)
    EXPECT_EQ(d->getRow(0)->getText(), "plain text");
    // The delayed listener was added with 0 as its object, which gives no text; its row has an
    // icon instead, unlike the plain listener above it.
    EXPECT_EQ(d->getRow(1)->getText(), "");
    EXPECT_EQ(d->getRow(2)->getText(), "{\"k\": 2.5}");
    EXPECT_TRUE(d->getRow(0)->icon.isEmpty());
    EXPECT_FALSE(d->getRow(1)->icon.isEmpty());

    // the layout: buttons in the top strip, rows below, then the value line
    EXPECT_EQ(d->getResetButton().getBounds(), juce::Rectangle<int>(4, 4, 20, 20));
    EXPECT_EQ(d->getBreakpointButton().getBounds(), juce::Rectangle<int>(32, 4, 20, 20));
    // The rows start at 28, below the strip, so the third lies at 28 + 2 * 28 = 84. They end at
    // 112, and the value line begins 5 pixels further down.
    EXPECT_EQ(d->getRow(2)->getBounds(), juce::Rectangle<int>(0, 84, 400, 28));
    EXPECT_EQ(d->getValueLine().getBounds(), juce::Rectangle<int>(100, 117, 300, 27));

    // The value line is filled by a tick. No message was sent yet, so it shows the defaults from
    // the script.
    d->timerCallback();
    EXPECT_EQ(d->getValueLine().getText(), "1, \"x\"");

    // a removed target shows "Dangling" until the rows are rebuilt
    auto* row = d->getRow(0);
    // The row was fetched before the removal because the next tick rebuilds the rows; after that
    // tick the pointer must not be used.
    run("b.removeListener('t1');");
    EXPECT_EQ(row->getText(), "Dangling");
    d->timerCallback();
    EXPECT_EQ(d->getNumRows(), 2);
    EXPECT_EQ(d->getHeight(), 28 * 2 + 60);

    // rendered for a look
    juce::Image img(juce::Image::ARGB, d->getWidth(), d->getHeight(), true);
    {
        juce::Graphics g(img);
        g.fillAll(juce::Colour(0xff333333));
        d->paintEntireComponent(g, false);
    }
    writeBesideTheTests(img, "broadcaster_display.png");
}

TEST_F(BroadcasterDisplayTest, TypedValuesButtonsAndFlash)
{
    // The second target is a property listener without components. It gives the row switch further
    // down something to turn off that is not a function.
    compileOk("var got = []; var b = Engine.createBroadcaster({a: 0, c: 0});"
              "b.addListener('', 't', function(a, c) { got.push(a + ':' + c); });"
              "b.addComponentPropertyListener([], 'text', 'p', '');");

    auto d = display();
    // Forgets whatever the listener received while it was being added, so that later counts start
    // at zero.
    run("got = [];");

    // typed lists, and the line the tick writes back, which reads the same
    for (const auto& [typed, delivered] : {std::pair<const char*, const char*>{"1, \"a\"", "1:a"}, {"1, 2", "1:2"}})
    {
        run("got = [];");
        EXPECT_TRUE(d->postTypedValues(typed)) << typed;
        // Typed values reach the listener some time after postTypedValues() returns, so the test
        // waits for the delivery before it reads the value.
        EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "1"; })) << typed;
        EXPECT_EQ(eval("got[0]"), delivered) << typed;

        d->timerCallback();
        EXPECT_EQ(d->getValueLine().getText(), typed);
    }

    // text that does not evaluate posts nothing
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    // Catches the error windows so that they can be counted and no one has to close them. From
    // here on the test runs only where a display exists, as the skip above ends it otherwise.
    test::ScriptedDialogPresenter presenter;
    run("got = [];");

    for (const auto* broken : {"1, +*", "'unclosed"})
    {
        // Emptied for each text, so that a size of 1 means one window for this text.
        presenter.windows.clear();
        EXPECT_FALSE(d->postTypedValues(broken)) << broken;
        EXPECT_TRUE(d->getLastError().isNotEmpty()) << broken;
        ASSERT_EQ(presenter.windows.size(), 1u) << broken;
        EXPECT_EQ(presenter.windows[0].title, "Error at evaluating input");
    }

    // Gives a wrongly posted message time to arrive before the list is checked to be empty.
    runMessageLoop(50);
    EXPECT_EQ(eval("got.length"), "0");

    // reset calls the targets with the defaults at once
    click(d->getResetButton());
    EXPECT_EQ(eval("got.join(',')"), "0:0");

    click(d->getBreakpointButton());
    EXPECT_TRUE(broadcaster()->hasBreakpoint());
    click(d->getBreakpointButton());
    EXPECT_FALSE(broadcaster()->hasBreakpoint());

    // a row's switch sets the target's enabled flag
    auto* property = broadcaster()->getTarget(1);
    // Target and row 1 have to be the same listener for the switch test to mean anything, so the
    // kind of the target is checked first.
    ASSERT_EQ(property->getItemId().toString(), "ComponentProperties");
    EXPECT_TRUE(d->getRow(1)->enableButton.getToggleState());
    click(d->getRow(1)->enableButton);
    EXPECT_FALSE(property->enabled);

    // a message lights the strip, which fades by 0.8 a quiet tick
    d->timerCallback();
    run("b.sendMessage([5, 6], true);");
    d->timerCallback();
    EXPECT_FLOAT_EQ(d->getFlashLevel(), 1.0f);

    for (int i = 0; i < 10; ++i)
        d->timerCallback();

    // Ten quiet ticks multiply the level by 0.8 each time, from 1 down to about 0.107.
    EXPECT_NEAR(d->getFlashLevel(), std::pow(0.8f, 10.0f), 1e-6);
}

TEST_F(BroadcasterDisplayTest, APopupFollowsItsBroadcasterAcrossARecompilation)
{
    const char* script = "var got = []; const var b = Engine.createBroadcaster({a: 0, c: 0});"
                         "b.addListener('', 't', function(a, c) { got.push(a + ':' + c); });";
    // Evaluates b in the engine that is current at the time of the call, under the script lock, so
    // after a recompilation it gives the new broadcaster.
    auto current = [this]
    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        return dynamic_cast<DebugableObjectBase*>(processor->getScriptEngine()->evaluateExpression("b").getObject());
    };
    compileOk(script);

    // opened from the broadcaster's row, as the watch table does
    auto rows = DebugInformationBase::findRowsForToken(*processor->getProviderBase(), "b");
    ASSERT_EQ(rows.size(), 1);
    juce::Component origin;
    const auto now = juce::Time::getCurrentTime();
    // makePopup() wants a mouse event, so one is made up with the origin component as its source;
    // no real click is involved.
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &origin, &origin, now, {}, now, 1, false);
    std::unique_ptr<juce::Component> popup(rows.getFirst()->makePopup(e, &origin));
    auto* d = dynamic_cast<Broadcaster::Display*>(popup.get());
    ASSERT_NE(d, nullptr);
    d->stop();
    EXPECT_EQ(d->getExpression(), "b");
    const auto title = d->getName();
    // The rows describe objects of the old script, so they are let go before the recompilation and
    // the popup has to find its way by itself.
    rows.clear();

    compileOk(script);
    // Between the recompilation and the next tick the popup has no object. The tick looks up its
    // expression "b" again and connects to the new broadcaster, with the title unchanged.
    ASSERT_EQ(d->getObject(), nullptr) << "the old broadcaster went with the old engine";
    d->timerCallback();
    EXPECT_EQ(d->getObject(), current());
    EXPECT_NE(d->getObject(), nullptr);
    EXPECT_EQ(d->getName(), title);

    // Typed values now have to reach the listener of the new script, which shows that the popup is
    // really connected and not just pointing at the object.
    run("got = [];");
    EXPECT_TRUE(d->postTypedValues("1, 2"));
    EXPECT_TRUE(loopUntil([&]() { return eval("got.length") == "1"; }));
    EXPECT_EQ(eval("got[0]"), "1:2");
}

TEST_F(BroadcasterDisplayTest, ItemsRegisterTheirViews)
{
    compileOk("Content.makeFrontInterface(600, 400);"
              "const k = Content.addKnob('k', 0, 0); const btn = Content.addButton('btn', 0, 50);"
              "btn.set('radioGroup', 3); btn.set('text', 'Choice');"
              "var b = Engine.createBroadcaster({c: 0, v: 0});"
              "b.addComponentRefreshListener(['k'], 'repaint', 'r');"
              "b.addListener(k, 'obj', function(c, v) {});"
              "var r = Engine.createBroadcaster({i: 0}); r.attachToRadioGroup(3, 'radio');");

    auto* content = processor->getScriptingContent();
    auto* knob = content->getComponentWithName("k");
    auto* button = content->getComponentWithName("btn");

    // a script target's object gets a name row
    ComponentWithPreferredSize::BodyFactory targets;
    broadcaster("b")->registerSpecialBodyItems(targets);
    auto objectRow = targets.createBody(juce::var(knob));
    auto* object = dynamic_cast<DebuggableObjectMapItem*>(objectRow.get());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getText(), knob->debugNameText());
    EXPECT_EQ(object->getPreferredHeight(), 28);

    // The creators of b sit in the parent, so this factory answers for both broadcasters: r's
    // radio buttons directly, and the refresh element of b through the parent.
    ComponentWithPreferredSize::BodyFactory factory(nullptr, &targets);
    broadcaster("r")->registerSpecialBodyItems(factory);

    // the refresh item's own element makes a refresh row
    const auto element = broadcaster("b")->getTarget(0)->getElementsAsArray()[0];
    auto refreshRow = factory.createBody(element);
    ASSERT_NE(dynamic_cast<ComponentRefreshMapItem*>(refreshRow.get()), nullptr);
    EXPECT_EQ(refreshRow->getPreferredHeight(), 32);

    auto radioRow = factory.createBody(juce::var(button));
    auto* radio = dynamic_cast<RadioGroupMapItem*>(radioRow.get());
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->getPreferredWidth(), 100);
    EXPECT_EQ(radio->getPreferredHeight(), 28);
    run("btn.setValue(1);");
    // The row reads the button's state on its tick, so without this call it would still show the
    // state from before setValue().
    radio->timerCallback();
    EXPECT_TRUE(radio->isOn());

    // A plain number fits no creator here or in the parent, which gives null and not an empty row.
    EXPECT_EQ(factory.createBody(juce::var(42)), nullptr);

    // a refresh flashes the dot, which then fades over 20 ticks
    auto* refresh = dynamic_cast<ComponentRefreshMapItem*>(refreshRow.get());
    refresh->stop();
    // Moves the millisecond clock on, so that the message gets a later time than the creation of
    // the row.
    juce::Thread::sleep(2);
    run("b.sendMessage([k, 1], true);");
    refresh->timerCallback();
    EXPECT_FLOAT_EQ(refresh->getFlashLevel(), 1.0f);

    // The level falls from 1 to 0 in 20 equal ticks, unlike the display's strip, which shrinks by
    // a factor and does not reach 0.
    for (int i = 0; i < 20; ++i)
        refresh->timerCallback();

    EXPECT_FLOAT_EQ(refresh->getFlashLevel(), 0.0f);

    // the rows one below the other, rendered for a look
    juce::Thread::sleep(2);
    run("b.sendMessage([k, 2], true);");
    refresh->timerCallback();
    juce::Image img(juce::Image::ARGB, 240, 28 + 32 + 28, true);
    {
        juce::Graphics g(img);
        g.fillAll(juce::Colour(0xff333333));
        int y = 0;

        for (auto* row : {objectRow.get(), refreshRow.get(), radioRow.get()})
        {
            auto* c = row->getComponent();
            // The rows have no parent to lay them out, so each needs a size before it can be
            // painted.
            c->setSize(240, row->getPreferredHeight());
            // The origin is moved relative to the current one. Restoring the state after each row
            // keeps y an absolute position: 0, 28 and 60.
            g.saveState();
            g.setOrigin(0, y);
            c->paintEntireComponent(g, false);
            g.restoreState();
            y += row->getPreferredHeight();
        }
    }
    writeBesideTheTests(img, "broadcaster_map_items.png");
}

TEST_F(BroadcasterDisplayTest, ModuleParameterAndScriptCallViews)
{
    // The name cc is a plain var for the same broadcaster as the const c, and the test fetches it
    // by that name. Sending a message and setting an argument are the script calls that give it a
    // source to show.
    compileOk("var b = Engine.createBroadcaster({m: '', p: 0, v: 0});"
              "b.attachToModuleParameter('Interface', [], 'mp');"
              "const c = Engine.createBroadcaster({a: 0}); c.sendMessage(1, true); c.a = 2; var cc = c;");

    ComponentWithPreferredSize::BodyFactory factory;
    broadcaster("b")->registerSpecialBodyItems(factory);

    auto description = [](const juce::String& id, const juce::var& parameters)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("processorId", id);
        o->setProperty("parameterIds", parameters);
        return juce::var(o);
    };

    // no such module: no view; no such parameter: an empty list
    EXPECT_EQ(factory.createBody(description("Nowhere", juce::Array<juce::var>{"x"})), nullptr);
    auto empty = factory.createBody(description("Interface", juce::Array<juce::var>{"nosuch"}));
    ASSERT_NE(dynamic_cast<ModuleConnectionViewer*>(empty.get()), nullptr);
    EXPECT_EQ(empty->getNumChildrenWithPreferredSize(), 0);

    // a script call row flashes once for two calls within a tick
    auto* calls = dynamic_cast<Broadcaster::ScriptCallListener*>(broadcaster("cc")->getSource(0));
    ASSERT_NE(calls, nullptr);
    ComponentWithPreferredSize::BodyFactory callFactory;
    calls->registerSpecialBodyItems(callFactory);

    auto* item = calls->calls.getFirst().get();
    ASSERT_NE(item, nullptr);
    auto body = callFactory.createBody(juce::var(item));
    auto* row = dynamic_cast<ScriptCallMapItem*>(body.get());
    ASSERT_NE(row, nullptr);
    row->stop();
    EXPECT_EQ(row->getPreferredHeight(), 24);

    // Raises the counter by hand, as two calls between two ticks would. The level is 1 and not 2,
    // since a tick asks whether the count changed and not by how much.
    item->callCount += 2;
    row->timerCallback();
    EXPECT_FLOAT_EQ(row->getFlashLevel(), 1.0f);

    // After 19 ticks a little light is left, and the twentieth ends it, which pins the length of
    // the fade from both sides.
    for (int i = 0; i < 19; ++i)
        row->timerCallback();

    EXPECT_GT(row->getFlashLevel(), 0.0f);
    row->timerCallback();
    EXPECT_FLOAT_EQ(row->getFlashLevel(), 0.0f);
}

TEST_F(BroadcasterDisplayTest, ComplexDataSourcesShowTheDataEditor)
{
    // The modulator must be in the chain before the script compiles, because the script attaches
    // to it by its id.
    auto* mod = new VelocityModulator(&mc, "Vel1", 4, Modulation::GainMode);
    mc.getChain().getGainChain()->getHandler()->add(mod, nullptr);
    compileOk("var b = Engine.createBroadcaster({m: '', i: 0, v: 0});"
              "b.attachToComplexData('Table.Content', 'Vel1', 0, 'cd');");

    ComponentWithPreferredSize::BodyFactory factory;
    broadcaster()->registerSpecialBodyItems(factory);

    struct Case
    {
        const char* processorId;
        int index;
        const char* type;
        bool givesView;
    };

    // The type counts with or without the ".Content" ending, but not as the ending alone. The
    // velocity modulator has one table, so index 1 gives no view, and neither does asking it for a
    // slider pack. The last case names a module that exists but has no table to show.
    const Case cases[] = {
        {"Vel1", 0, "Table.Content", true},
        {"Vel1", 0, "Table", true},
        {"Vel1", 1, "Table.Content", false},
        {"Vel1", 0, "SliderPack.Content", false},
        {"nosuch", 0, "Table.Content", false},
        {"Vel1", 0, ".Content", false},
        {mc.getChain().getId().toRawUTF8(), 0, "Table.Content", false},
    };

    for (const auto& c : cases)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("processorId", c.processorId);
        o->setProperty("index", c.index);
        o->setProperty("type", c.type);
        auto body = factory.createBody(juce::var(o));
        EXPECT_EQ(body != nullptr, c.givesView) << c.processorId << " " << c.index << " " << c.type;

        // Without a body the cast gives null as well, so the size checks are skipped for cases
        // that expect no view.
        if (auto* w = dynamic_cast<PrefferedSizeWrapper*>(body.get()))
        {
            EXPECT_EQ(w->getPreferredWidth(), 200);
            EXPECT_EQ(w->getPreferredHeight(), 100);
            EXPECT_NE(w->getContent(), nullptr);
        }
    }
}

TEST(BodyFactoryTest, NewestCreatorFirstThenParent)
{
    struct Body : public juce::Component, public ComponentWithPreferredSize
    {
        explicit Body(int t) : ComponentWithPreferredSize(this), tag(t) {}
        int tag;
    };

    // Makes a creator that either builds a body with its tag or declines with null, so the tag of
    // a result tells which creator answered.
    auto maker = [](int tag, bool answers)
    {
        return [tag, answers](juce::Component*, const juce::var&) -> ComponentWithPreferredSize*
        { return answers ? new Body(tag) : nullptr; };
    };

    ComponentWithPreferredSize::BodyFactory parent;
    parent.registerCreator(maker(1, true));

    ComponentWithPreferredSize::BodyFactory child(nullptr, &parent);
    // The child has no creators yet, so the request goes to the parent, which answers with 1.
    EXPECT_EQ(dynamic_cast<Body*>(child.createBody({}).get())->tag, 1);

    child.registerCreator(maker(2, true));
    child.registerCreator(maker(3, true));
    EXPECT_EQ(dynamic_cast<Body*>(child.createBody({}).get())->tag, 3);

    // The newest creator is asked first but declines, so the request falls to the next older one
    // and the answer stays 3.
    child.registerCreator(maker(4, false));
    EXPECT_EQ(dynamic_cast<Body*>(child.createBody({}).get())->tag, 3);

    ComponentWithPreferredSize::BodyFactory none;
    // With no creators and no parent the result is null, which callers have to expect.
    EXPECT_EQ(none.createBody({}), nullptr);
}

} // namespace
} // namespace runa
