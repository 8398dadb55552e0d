/*
 * Tests the wrappers that carry a script component's state to its widget, and the mouse callbacks
 * and value popup that belong to them. A RecordingWrapper is made beside the wrapper that open()
 * has already built for the same component, and logs the properties handed to it. For the mouse, a
 * hand-made event goes into an AdditionalMouseCallback, which turns it into an event object and
 * calls a CountingListener, at once or after the entry's delay. Property changes, z levels and
 * delayed messages arrive through the message loop, so it has to run before their results are
 * checked. The last test needs no content and covers the popup's stored settings.
 */
#include "tests/scripting/wrappers/ContentComponentFixture.h"
#include "tests/scripting/wrappers/WidgetTestHelpers.h"

#include "scripting/graphics/CSSLaf.h"
#include "scripting/graphics/ScriptedLookAndFeelLaf.h"
#include "scripting/objects/WeakCallbackHolder.h"
#include "scripting/wrappers/ComponentWithAdditionalMouseProperties.h"

#include <atomic>
#include <future>
#include <thread>

namespace runa
{
namespace
{

/** Records every property it is given and shows a fixed popup text. */
class RecordingWrapper : public ScriptCreatedComponentWrapper
{
public:
    // The widget must be set before the properties are applied, as they are written to it.
    // Applying them in this constructor lets the virtual calls reach the overrides below; from the
    // base constructor they would not.
    RecordingWrapper(ScriptContentComponent* c, int index) : ScriptCreatedComponentWrapper(c, index)
    {
        setWidget(new juce::Component());
        applyAllProperties();
    }

    void refreshWidget(int index, const juce::var& v) override
    {
        // The base class handles the property first, so the widget is already up to date when the
        // call is logged.
        ScriptCreatedComponentWrapper::refreshWidget(index, v);
        calls.add({index, v});
        // Once false, this stays false. It shows whether the calls so far came from
        // applyAllProperties(), so it says nothing useful after a later single change.
        handedOverOneByOne = handedOverOneByOne && isApplyingAllProperties();
    }

    // Keeps the number of property calls seen before each notice. One entry equal to the full
    // count shows that the notice came once and came last.
    void allPropertiesRefreshed() override { callsBeforeRefreshed.add(calls.size()); }

    void refreshWidget() override {}
    juce::String getTextForValuePopup() override { return popupText; }
    juce::Point<int> getValuePopupPosition(juce::Rectangle<int> area) const override { return area.getBottomLeft(); }

    juce::Array<std::pair<int, juce::var>> calls;
    juce::Array<int> callsBeforeRefreshed;
    bool handedOverOneByOne = true;
    juce::String popupText{"0.50 dB"};
};

/** A mouse listener that counts its calls and keeps the last arguments. */
class CountingListener : public WeakCallbackHolder::CallableObject
{
public:
    juce::Result call(RunaJavascriptEngine*, const juce::var::NativeFunctionArgs& args, juce::var*) override
    {
        ++numCalls;
        // The event object is the second argument. With fewer arguments an empty value replaces
        // the old one, so a test cannot read the event of an earlier call.
        lastArgument = args.numArguments > 1 ? args.arguments[1] : juce::var();

        // Runs inside the listener call, which lets a test act in the middle of a mouse event.
        if (onCall)
            onCall();

        return juce::Result::ok();
    }

    bool isAudioThreadSafe() const override { return false; }
    juce::Identifier getFunctionName() const override { return "listener"; }

    std::atomic<int> numCalls{0};
    juce::var lastArgument;
    std::function<void()> onCall;
};

class WrapperTest : public test::ContentComponentTest
{
protected:
    // Makes a second wrapper for a component that the content already shows. Its widget is
    // separate from the one widget() returns and has no place in the content until a test adds it.
    std::unique_ptr<RecordingWrapper> wrap(const char* name)
    {
        return std::make_unique<RecordingWrapper>(contentComponent.get(),
                                                  content().getComponentIndex(juce::Identifier(name)));
    }

    // The entry refers to the listener and does not copy it, so the listener has to outlive the
    // callback. Higher levels include the lower ones: in these tests 2 gives clicks, 3 adds hover
    // and 4 adds drags. The delay is in milliseconds, and 0 delivers inside the event.
    ScriptComponent::MouseListenerEntry entryFor(CountingListener& l, int level, int delay = 0)
    {
        ScriptComponent::MouseListenerEntry e;
        e.listener = &l;
        e.callbackLevel = level;
        e.delay = delay;
        return e;
    }
};

TEST_F(WrapperTest, AppliesEveryPropertyButTheParentOnceInIndexOrder)
{
    compileOk("const var K = Content.addKnob('K', 10, 20); K.set('text', 'Gain');");
    open();
    const auto w = wrap("K");

    const int numIds = component("K")->getNumIds();
    // One fewer than the ids, because the parent is not handed over as a property.
    ASSERT_EQ(w->calls.size(), numIds - 1);

    for (int i = 0, expected = 0; i < w->calls.size(); ++i, ++expected)
    {
        // From the parent's index on, the expected id runs one ahead of the position in the list:
        // if the parent had id 5, calls[5] would hold id 6.
        if (expected == ScriptComponent::parentComponent)
            ++expected;

        EXPECT_EQ(w->calls[i].first, expected);
    }

    EXPECT_EQ(w->calls[0].second.toString(), "Gain");
    EXPECT_TRUE(w->handedOverOneByOne);
    // This makes an array with one element whose value is numIds - 1, not an array of that size.
    // So the notice came exactly once, after the last property.
    EXPECT_EQ(w->callsBeforeRefreshed, juce::Array<int>(numIds - 1));
    EXPECT_FALSE(w->isApplyingAllProperties());
    EXPECT_EQ(w->getComponent()->getComponentID(), "K");
    EXPECT_EQ(w->getComponent()->getName(), "K");
}

TEST_F(WrapperTest, TheComponentsOwnLookAndFeelComesAfterTheProperties)
{
    compileOk("const var laf = Content.createLocalLookAndFeel(); const var K = Content.addKnob('K', 0, 0);"
              "K.setLocalLookAndFeel(laf); const var J = Content.addKnob('J', 0, 0);");
    open();
    const auto k = wrap("K");
    const auto j = wrap("J");

    ASSERT_NE(k->getLocalLookAndFeel(), nullptr);
    // A component without its own look and feel reports that of a parent or the default one.
    // Comparing addresses shows that the local one is really in use.
    EXPECT_EQ(&k->getComponent()->getLookAndFeel(), k->getLocalLookAndFeel());
    EXPECT_NE(dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::LocalLaf*>(k->getLocalLookAndFeel()), nullptr);
    EXPECT_EQ(j->getLocalLookAndFeel(), nullptr);
}

TEST_F(WrapperTest, TwoChangesOfOnePropertyArriveOnceWithTheLaterValue)
{
    compileOk("Content.makeFrontInterface(600, 400); const var K = Content.addKnob('K', 0, 0);");
    open();
    const auto w = wrap("K");
    // Drops the calls made while the wrapper was built, so that only the changes below are
    // counted.
    w->calls.clear();

    auto* k = component("K");
    k->setPropertyAt(ScriptComponent::text, "first");
    k->setPropertyAt(ScriptComponent::text, "second");
    k->setPropertyAt(ScriptComponent::tooltip, "tip");
    waitFor([&]() { return w->calls.size() >= 2; });
    // The wait ends at two calls; the extra time would let a surplus third one show up.
    runMessageLoop(60);

    ASSERT_EQ(w->calls.size(), 2);
    EXPECT_EQ(w->calls[0].first, static_cast<int>(ScriptComponent::text));
    EXPECT_EQ(w->calls[0].second.toString(), "second");
    EXPECT_EQ(w->calls[1].first, static_cast<int>(ScriptComponent::tooltip));
}

TEST_F(WrapperTest, APropertyChangeArrivesOnTheNextDispatcherTick)
{
    // counts the ticks of the content's dispatcher by asking again on each one
    struct TickCounter : public UpdateDispatcher::Listener
    {
        using UpdateDispatcher::Listener::Listener;

        void handleAsyncUpdate() override
        {
            // Asking again from inside the update makes the count rise by one per dispatcher tick
            // for as long as the counter lives.
            ++ticks;
            triggerAsyncUpdate();
        }

        int ticks = 0;
    };

    compileOk("Content.makeFrontInterface(600, 400); const var K = Content.addKnob('K', 0, 0);");
    open();
    const auto w = wrap("K");
    auto* k = component("K");

    for (const char* text : {"from the message thread", "from another thread"})
    {
        w->calls.clear();
        TickCounter counter(content().getUpdateDispatcher());
        counter.triggerAsyncUpdate();
        // The change is made only after the first tick has been seen, so the dispatcher is known
        // to be running and its start-up does not count as a delay.
        waitFor([&] { return counter.ticks > 0; });

        if (juce::String(text).contains("another"))
            std::thread([&] { k->setPropertyAt(ScriptComponent::text, text); }).join();
        else
            k->setPropertyAt(ScriptComponent::text, text);

        // The other thread has been joined by now, so in both cases the change is complete before
        // the starting count is read.
        const int start = counter.ticks;
        waitFor([&] { return !w->calls.isEmpty(); }, 300);

        ASSERT_EQ(w->calls.size(), 1) << text;
        EXPECT_EQ(w->calls[0].second.toString(), text);
        // The counter may be served before or after the wrapper within the same tick, so a
        // difference of 0 or 1 both mean the next tick. A difference of 2 would mean that one was
        // missed.
        EXPECT_LE(counter.ticks - start, 1) << text;
    }
}

TEST_F(WrapperTest, ZLevelsChangeTheSiblingOrderAndTheOnTopFlag)
{
    compileOk("Content.makeFrontInterface(600, 400); const var A = Content.addKnob('A', 0, 0);"
              "const var B = Content.addKnob('B', 0, 0); const var C = Content.addKnob('C', 0, 0);");
    open();
    auto* parent = contentComponent.get();
    auto* b = widget("B");
    ASSERT_NE(b, nullptr);

    // A new level reaches the widget through the message loop, so each change is followed by a
    // short run of it.
    auto setLevel = [&](const char* level)
    {
        component("B")->setZLevel(level);
        runMessageLoop(30);
    };

    const int start = parent->getIndexOfChildComponent(b);
    setLevel("AlwaysOnTop");
    EXPECT_TRUE(b->isAlwaysOnTop());
    const int onTop = parent->getIndexOfChildComponent(b);
    setLevel("Default");
    EXPECT_FALSE(b->isAlwaysOnTop());
    EXPECT_EQ(parent->getIndexOfChildComponent(b), onTop) << "Default keeps the place";
    setLevel("Back");
    EXPECT_EQ(parent->getIndexOfChildComponent(b), 0);
    setLevel("Front");
    // B was created between A and C. In front of its siblings it must stand higher than at the
    // start, when C was still above it.
    EXPECT_GT(parent->getIndexOfChildComponent(b), start);
}

TEST_F(WrapperTest, KeyPressesFollowTheConsumeMode)
{
    struct Case
    {
        const char* consumed;
        juce::KeyPress key;
        bool handled;
        int calls;
    };

    // "all_nonexclusive" runs the callback but reports the key as unhandled, so it can travel on.
    // "all" also keeps the key. A list does both for its own keys and neither for others, which is
    // why 'x' gives no call in the last case.
    const Case cases[] = {
        {"'all_nonexclusive'", juce::KeyPress('x'), false, 1},
        {"'all'", juce::KeyPress('x'), true, 1},
        {"['a', 'b']", juce::KeyPress('a'), true, 1},
        {"['a', 'b']", juce::KeyPress('x'), false, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.consumed);
        compileOk(juce::String("var calls = 0; const var K = Content.addKnob('K', 0, 0);"
                               "K.setKeyPressCallback(function(e) { calls++; });"
                               "K.setConsumedKeyPresses(") +
                  c.consumed + ");");
        open();
        const auto w = wrap("K");

        EXPECT_EQ(w->keyPressed(c.key, w->getComponent()), c.handled);
        // When no call is expected the condition cannot come true, so the wait always runs to its
        // limit. The limit is kept short for that case.
        waitFor([&]() { return eval("calls") != "0"; }, c.calls == 0 ? 10 : 100);
        EXPECT_EQ(eval("calls"), juce::String(c.calls));
    }
}

TEST_F(WrapperTest, KeyObjectsDescribeTheKey)
{
    struct Case
    {
        juce::KeyPress key;
        const char* expected; ///< character|specialKey|isWhitespace|isLetter|isDigit|shift|cmd|alt
    };

    // The letter, digit and whitespace flags follow the typed character and not the key code:
    // shift with '7' types '&' and so is no digit. F1 types nothing and is marked as a special
    // key.
    const Case cases[] = {
        {juce::KeyPress('a', juce::ModifierKeys(), 'a'), "a|0|0|1|0|0|0|0"},
        {juce::KeyPress('7', juce::ModifierKeys::shiftModifier, '&'), "&|0|0|0|0|1|0|0"},
        {juce::KeyPress(' ', juce::ModifierKeys(), ' '), " |0|1|0|0|0|0|0"},
        {juce::KeyPress('5', juce::ModifierKeys(), '5'), "5|0|0|0|1|0|0|0"},
        {juce::KeyPress(juce::KeyPress::F1Key, juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier,
                        0),
         "|1|0|0|0|0|1|1"},
    };

    for (const auto& c : cases)
    {
        const auto o = makeKeyPressObject(c.key);
        juce::StringArray fields;

        // Flags are written as 0 or 1 and texts as they are, so one string comparison covers all
        // eight fields.
        for (auto id : {"character", "specialKey", "isWhitespace", "isLetter", "isDigit", "shift", "cmd", "alt"})
            fields.add(o[id].isBool() ? juce::String(static_cast<int>(o[id])) : o[id].toString());

        SCOPED_TRACE(c.key.getTextDescription());
        EXPECT_EQ(fields.joinIntoString("|"), c.expected);
        EXPECT_FALSE(static_cast<bool>(o["isFocusChange"]));
        EXPECT_EQ(o["description"].toString(), c.key.getTextDescription());
        EXPECT_EQ(static_cast<int>(o["keyCode"]), c.key.getKeyCode());
    }
}

TEST_F(WrapperTest, FocusChangesAreToldOnceEach)
{
    compileOk("var focus = []; const var K = Content.addKnob('K', 0, 0);"
              "K.setKeyPressCallback(function(e) { if (e.isFocusChange) focus.push(e.hasFocus); });");
    open();
    const auto w = wrap("K");

    // Four notices give two messages. The first gains the focus and the second changes nothing;
    // the third loses it to the content, and the last, with no focus at all, is again no change
    // for this widget.
    w->globalFocusChanged(w->getComponent());
    w->globalFocusChanged(w->getComponent());
    w->globalFocusChanged(contentComponent.get());
    w->globalFocusChanged(nullptr);

    EXPECT_EQ(eval("focus.join(',')"), "1,0") << "true, then false";
}

TEST_F(WrapperTest, ContextMenuTextsCarryTheirMarks)
{
    compileOk("const var P = Content.addPanel('P', 0, 0);");
    open();
    CountingListener listener;

    struct Case
    {
        juce::StringArray items;
        std::function<bool(int)> enabled;
        std::function<bool(int)> ticked;
        juce::StringArray expected;
        juce::Array<int> expectedTicks;
    };

    const auto disableOne = [](int i) { return i != 1; };

    // Only items that can be chosen are numbered; headers and separators are skipped. In the first
    // case A is 0, B is 1 and C is 2, so disabling 1 strikes out B, and only the part after
    // "Sub::". An item already struck out still takes a number, so B is 2 in the second case.
    // Without an enabled function nothing is struck out.
    const Case cases[] = {
        {{"**Head**", "A", "Sub::B", "__", "C"}, disableOne, nullptr, {"**Head**", "A", "Sub::~~B~~", "__", "C"}, {}},
        {{"A", "~~Off~~", "B"}, disableOne, [](int i) { return i == 2; }, {"A", "~~Off~~", "B"}, {2}},
        {{"A", "B", "C"}, [](int i) { return i != 2; }, nullptr, {"A", "B", "~~C~~"}, {}},
        {{"Gain {DYNAMIC}", "X"}, nullptr, [](int i) { return i == 0; }, {"Gain 0 dB", "X"}, {0}},
    };

    for (const auto& c : cases)
    {
        auto e = entryFor(listener, 1);
        e.itemsFunction = [items = c.items]() { return items; };
        e.enabledFunction = c.enabled;
        e.tickedFunction = c.ticked;
        // Supplies the text for "{DYNAMIC}" from the item's number: item 0 turns "Gain {DYNAMIC}"
        // into "Gain 0 dB".
        e.textFunction = [](int i) { return juce::var(juce::String(i) + " dB"); };

        ScriptCreatedComponentWrapper::AdditionalMouseCallback cb(widget("P"), component("P"), e);
        juce::Array<int> ticks;
        EXPECT_EQ(cb.getMenuTexts(ticks), c.expected);
        EXPECT_EQ(ticks, c.expectedTicks);
    }

    // the menu built from marks: a header, a submenu, a disabled item
    const auto menu = ScriptCreatedComponentWrapper::AdditionalMouseCallback::buildMenu(
        {"**Head**", "A", "Sub::~~B~~", "__", "C"}, {0});
    juce::StringArray seen;

    // The second argument makes the iterator go into submenus; without it B would not be seen.
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
    {
        const auto& item = it.getItem();
        seen.add(item.text + ":" + juce::String(item.itemID) + (item.isEnabled ? "" : "-") +
                 (item.isTicked ? "+" : ""));
    }

    // An item's id is its number plus one, because a popup menu returns 0 when nothing is chosen.
    // Header, separator and submenu entries have id 0. The submenu comes after C although it is
    // listed before it, yet B keeps the id 2 from its place in the list.
    EXPECT_EQ(seen.joinIntoString(","), "Head:0,A:1+,:0,C:3,Sub:0,B:2-");
}

TEST_F(WrapperTest, MouseMessagesFollowTheLevelAndTheDelay)
{
    compileOk("const var P = Content.addPanel('P', 0, 0);");
    open();
    auto* w = widget("P");
    CountingListener listener;

    {
        // "Drag": no drag message until the mouse is more than 3 pixels away
        ScriptCreatedComponentWrapper::AdditionalMouseCallback cb(w, component("P"), entryFor(listener, 4));
        // The mouse went down at x = 10. At 13 the distance is exactly 3 and sends nothing; at 14
        // it is 4 and the first drag message goes out.
        cb.mouseDrag(test::widgetMouseEvent(w, {13.0f, 10.0f}, {10.0f, 10.0f}));
        EXPECT_EQ(listener.numCalls.load(), 0);
        cb.mouseDrag(test::widgetMouseEvent(w, {14.0f, 10.0f}, {10.0f, 10.0f}));
        EXPECT_EQ(listener.numCalls.load(), 1);
        EXPECT_TRUE(static_cast<bool>(listener.lastArgument["drag"]));

        // moves need "AllCallbacks"; enter and exit "ClicksAndEnter"
        cb.mouseMove(test::widgetMouseEvent(w, {1.0f, 1.0f}, {1.0f, 1.0f}));
        cb.mouseEnter(test::widgetMouseEvent(w, {1.0f, 1.0f}, {1.0f, 1.0f}));
        // One message is from the drag and one from the enter; the move added none at this level.
        EXPECT_EQ(listener.numCalls.load(), 2);
    }

    listener.numCalls = 0;

    {
        // an entry the component no longer lists reaches nobody
        auto* sc = component("P");
        auto e = entryFor(listener, 2);
        // The id links the callback's copy of the entry to the component's list. After the entry
        // is removed there, the same callback object stays alive but its next click goes nowhere.
        e.id = sc->addMouseListenerEntry(e);
        ScriptCreatedComponentWrapper::AdditionalMouseCallback cb(w, sc, e);
        cb.mouseDown(test::widgetMouseEvent(w, {5.0f, 6.0f}, {5.0f, 6.0f}));
        EXPECT_EQ(listener.numCalls.load(), 1);
        sc->removeMouseListenerEntry(e.id);
        cb.mouseDown(test::widgetMouseEvent(w, {5.0f, 6.0f}, {5.0f, 6.0f}));
        EXPECT_EQ(listener.numCalls.load(), 1);
    }

    listener.numCalls = 0;

    {
        // clicks only: no move, no enter; a click delivered inside the event
        ScriptCreatedComponentWrapper::AdditionalMouseCallback cb(w, component("P"), entryFor(listener, 2));
        cb.mouseEnter(test::widgetMouseEvent(w, {1.0f, 1.0f}, {1.0f, 1.0f}));
        cb.mouseDown(test::widgetMouseEvent(w, {5.0f, 6.0f}, {5.0f, 6.0f}));
        // The enter is below this level's reach, so the single call is the click. It is counted
        // without running the message loop, since the delay is 0.
        EXPECT_EQ(listener.numCalls.load(), 1);
        EXPECT_TRUE(static_cast<bool>(listener.lastArgument["clicked"]));
        EXPECT_EQ(static_cast<int>(listener.lastArgument["x"]), 5);
    }

    listener.numCalls = 0;

    {
        // a delay: nothing at the event, the copy later. The toolkit's timers
        // may fire early by as long as their thread last slept (up to 100 ms,
        // more on a loaded machine, which may also outlast the short loop),
        // so "not yet" is asked only within half the delay
        constexpr int delay = 400;
        ScriptCreatedComponentWrapper::AdditionalMouseCallback cb(w, component("P"), entryFor(listener, 2, delay));
        // Taken before the event, so the measured time is at least as long as the time since the
        // message was sent. The check below is made only if less than 200 of the 400 ms have
        // passed.
        const auto sentAt = juce::Time::getMillisecondCounterHiRes();
        cb.mouseUp(test::widgetMouseEvent(w, {7.0f, 8.0f}, {7.0f, 8.0f}));
        EXPECT_EQ(listener.numCalls.load(), 0);
        runMessageLoop(50);

        if (juce::Time::getMillisecondCounterHiRes() - sentAt < delay / 2)
        {
            EXPECT_EQ(listener.numCalls.load(), 0) << "not before the delay";
        }

        waitFor([&]() { return listener.numCalls.load() > 0; }, 1000);
        EXPECT_EQ(listener.numCalls.load(), 1);
        EXPECT_TRUE(static_cast<bool>(listener.lastArgument["mouseUp"]));
    }

    {
        // a delayed message whose callback is gone is dropped
        listener.numCalls = 0;
        auto cb = std::make_unique<ScriptCreatedComponentWrapper::AdditionalMouseCallback>(w, component("P"),
                                                                                           entryFor(listener, 2, 30));
        cb->mouseUp(test::widgetMouseEvent(w, {7.0f, 8.0f}, {7.0f, 8.0f}));
        // The callback goes while its message is still waiting. The loop then runs for 100 ms,
        // well past the delay of 30, so a message that was not dropped would be counted.
        cb = nullptr;
        runMessageLoop(100);
        EXPECT_EQ(listener.numCalls.load(), 0);
    }
}

/** A part of a widget that names itself in the event object. */
struct NamingPart : public juce::Component, public ComponentWithAdditionalMouseProperties
{
    explicit NamingPart(const char* n) : name(n) {}

    void attachAdditionalMouseProperties(const juce::MouseEvent&, juce::DynamicObject& o) override
    {
        // The name lands in the event object, which tells the test which part was asked.
        o.setProperty("target", name);
    }

    juce::String name;
};

TEST_F(WrapperTest, TheEventObjectIsAPanelsWithTheNearestPartsProperties)
{
    compileOk("const var P = Content.addPanel('P', 0, 0);");
    open();
    auto* w = widget("P");
    CountingListener listener;

    // outer holds inner, which holds a plain leaf; a plain sibling beside them
    NamingPart outer("outer"), inner("inner");
    // These components live on the stack and are destroyed before the content. A component takes
    // itself out of its parent when it is destroyed, so the panel's widget keeps no dangling
    // child.
    juce::Component leaf, sibling;
    w->addAndMakeVisible(outer);
    outer.addAndMakeVisible(inner);
    inner.addAndMakeVisible(leaf);
    w->addAndMakeVisible(sibling);

    struct Case
    {
        const char* name;
        juce::Component* on;
        int level;
        const char* target;
        juce::StringArray present, absent;
    };

    // The search goes from the clicked component upwards and stops at the first part that adds
    // properties: the leaf finds inner and not outer, while the sibling reaches the widget without
    // finding one. The level decides which other keys exist: hover from 3 on, the drag keys from 4
    // on.
    const Case cases[] = {
        {"a part of a part", &leaf, 2, "inner", {"mouseDownX", "mouseDownY", "ctrlDown"}, {"hover", "drag"}},
        {"the part itself", &inner, 2, "inner", {}, {}},
        {"the outer part", &outer, 3, "outer", {"hover"}, {"insideDrag"}},
        {"no part", &sibling, 4, nullptr, {"hover", "insideDrag", "isDragOnly"}, {}},
        {"the widget", w, 2, nullptr, {"clicked"}, {}},
    };

    for (const auto& c : cases)
    {
        ScriptCreatedComponentWrapper::AdditionalMouseCallback cb(w, component("P"), entryFor(listener, c.level));
        // The event comes from the inner component but is given to the callback of the widget.
        cb.mouseDown(test::widgetMouseEvent(c.on, {1.0f, 2.0f}, {1.0f, 2.0f}));
        auto* o = listener.lastArgument.getDynamicObject();
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->getProperty("target").toString(), juce::String(c.target != nullptr ? c.target : "")) << c.name;
        EXPECT_TRUE(static_cast<bool>(o->getProperty("clicked"))) << c.name;

        for (const auto& p : c.present)
            EXPECT_TRUE(o->hasProperty(p)) << c.name << ": " << p;

        for (const auto& p : c.absent)
            EXPECT_FALSE(o->hasProperty(p)) << c.name << ": " << p;
    }

    // a late message whose part went meanwhile arrives without the part's properties
    auto part = std::make_unique<NamingPart>("gone");
    w->addAndMakeVisible(*part);
    ScriptCreatedComponentWrapper::AdditionalMouseCallback late(w, component("P"), entryFor(listener, 2, 30));
    listener.numCalls = 0;
    late.mouseDown(test::widgetMouseEvent(part.get(), {1.0f, 2.0f}, {1.0f, 2.0f}));
    // The part is destroyed between the event and its delivery 30 ms later. The message must still
    // arrive, without touching the part.
    part = nullptr;
    waitFor([&]() { return listener.numCalls.load() > 0; });
    ASSERT_EQ(listener.numCalls.load(), 1);
    auto* o = listener.lastArgument.getDynamicObject();
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->hasProperty("target"));
    EXPECT_TRUE(static_cast<bool>(o->getProperty("clicked")));
}

TEST_F(WrapperTest, TheValuePopupFitsItsTextAndFadesAfterAWhile)
{
    compileOk("const var K = Content.addKnob('K', 100, 50);");
    open();
    const auto w = wrap("K");
    // The extra widget gets a parent and bounds here, because the popup is placed from the
    // widget's area within the content.
    contentComponent->addAndMakeVisible(w->getComponent());
    w->getComponent()->setBounds(100, 50, 40, 40);

    w->showValuePopup();
    auto* popup = w->getValuePopup();
    ASSERT_NE(popup, nullptr);

    const auto& font = contentComponent->getValuePopupProperties()->font;
    // The size follows the popup's font: text width plus 11, and font height, cut to whole pixels,
    // plus 6. The position is the widget's bottom left corner, (100, 50 + 40), as the recording
    // wrapper asks for.
    EXPECT_EQ(popup->getWidth(), font.getStringWidth("0.50 dB") + 11);
    EXPECT_EQ(popup->getHeight(), static_cast<int>(font.getHeight()) + 6);
    EXPECT_EQ(popup->getPosition(), juce::Point<int>(100, 90));
    EXPECT_EQ(popup->getParentComponent(), contentComponent.get());

    // the text is fetched again every 30 ms
    w->popupText = "a much longer text";
    // Long enough for two of the fetches, so the new text must have changed the width of the popup
    // that is already open.
    runMessageLoop(80);
    EXPECT_EQ(popup->getWidth(), font.getStringWidth("a much longer text") + 11);

    w->closeValuePopupAfterDelay();
    runMessageLoop(100);
    // Closing is delayed, so the popup is still there after 100 ms. Once it has gone, the pointer
    // taken above must not be used any more.
    EXPECT_NE(w->getValuePopup(), nullptr);
    waitFor([&]() { return w->getValuePopup() == nullptr; });
    EXPECT_EQ(w->getValuePopup(), nullptr);
}

TEST_F(WrapperTest, UnderAStyleSheetTheValuePopupTakesTheLabelSheet)
{
    compileOk("const var laf = Content.createLocalLookAndFeel();"
              "laf.setInlineStyleSheet('label { background: #E0C000; color: black; font-size: 20px; }');"
              "const var K = Content.addKnob('K', 100, 50); K.setLocalLookAndFeel(laf);");
    open();
    const auto w = wrap("K");
    contentComponent->addAndMakeVisible(w->getComponent());
    w->getComponent()->setBounds(100, 50, 40, 40);
    w->popupText = "12.5 dB";

    w->showValuePopup();
    auto* popup = w->getValuePopup();
    ASSERT_NE(popup, nullptr);

    // The expected size is worked out from the same label sheet and with the same helper. The huge
    // area leaves the text free to take the room it needs.
    auto sheet =
        contentComponent->css.getForSelector(simple_css::Selector(simple_css::ElementType::Label), w->getComponent());
    ASSERT_NE(sheet, nullptr);
    const auto area =
        ScriptingObjects::ScriptedLookAndFeel::CSSLaf::getTextArea(sheet, {0.0f, 0.0f, 10000.0f, 10000.0f}, "12.5 dB");
    EXPECT_EQ(popup->getWidth(), static_cast<int>(area.getWidth()));
    EXPECT_EQ(popup->getHeight(), static_cast<int>(area.getHeight()));

    const auto img = popup->createComponentSnapshot(popup->getLocalBounds(), true, 1.0f);
    // The point lies in the corner, clear of the text, so it shows the sheet's background colour.
    EXPECT_EQ(img.getPixelAt(1, 1), juce::Colour(0xFFE0C000)) << "drawn by the label sheet";
}

TEST_F(WrapperTest, ScriptChangesWhileWrappersDeliverStayConsistent)
{
    compileOk("Content.makeFrontInterface(600, 400); const var K = Content.addKnob('K', 0, 0);"
              "const var B = Content.addButton('B', 0, 0);");
    open();
    const auto w = wrap("K");
    std::atomic<bool> stop{false};

    std::thread scriptThread(
        [&]()
        {
            for (int i = 0; i < 200 && !stop; ++i)
            {
                // Text and x change under one hold of the lock, so they belong to the same pass.
                // The lock is released between passes, which lets the message thread deliver in
                // the middle of the series.
                const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
                component("K")->setPropertyAt(ScriptComponent::text, juce::String(i));
                component("K")->setPropertyAt(ScriptComponent::x, i % 50);
                component("B")->setValue(i % 2);
                component("K")->sendRepaintMessage();
            }
        });

    for (int i = 0; i < 20; ++i)
        runMessageLoop(5);

    stop = true;
    scriptThread.join();
    // Delivers what was still pending when the thread ended; the comparison holds only once both
    // wrappers have caught up.
    runMessageLoop(80);

    // Works whichever property came last: the text holds i and x holds i % 50, so both give the
    // same remainder. After pass 199 that is 49. The value from the recording wrapper is compared
    // with the widget of the content's own wrapper.
    EXPECT_EQ(w->calls.getLast().second.toString().getIntValue() % 50, widget("K")->getX());
}

TEST_F(WrapperTest, AScreenBoundsCallInsideAMouseListenerEnds)
{
    compileOk("const var P = Content.addPanel('P', 0, 0);");
    open();
    auto* w = widget("P");
    CountingListener listener;
    // The message thread asks for the bounds too, from within the listener and while the other
    // thread may hold the lock. Neither request may wait for the other thread, or the two would
    // block each other.
    listener.onCall = [&]() { content().getScreenBounds(false); };
    ScriptCreatedComponentWrapper::AdditionalMouseCallback cb(w, component("P"), entryFor(listener, 2));

    // the script thread asks for the screen while it holds lock 1
    std::promise<void> started;
    auto scriptSide = std::async(std::launch::async,
                                 [&]()
                                 {
                                     const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
                                     // Signals only after the lock is taken, so the click below
                                     // cannot come before the script side holds it.
                                     started.set_value();

                                     for (int i = 0; i < 50; ++i)
                                         content().getScreenBounds(true);
                                 });

    started.get_future().wait();
    cb.mouseDown(test::widgetMouseEvent(w, {1.0f, 1.0f}, {1.0f, 1.0f}));
    const bool inTime = scriptSide.wait_for(std::chrono::seconds(5)) == std::future_status::ready;

    // a thread stuck on the message thread gets it back before the test fails
    while (scriptSide.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        runMessageLoop(10);

    ASSERT_TRUE(inTime) << "the script thread waited for the message thread";
    EXPECT_EQ(listener.numCalls.load(), 1);
}

TEST(ValuePopupPropertiesTest, OnlyValuesOffTheirDefaultsAreWrittenAndMissingKeysReadAsDefaults)
{
    using P = ScriptCreatedComponentWrapper::ValuePopup::Properties;

    struct Case
    {
        const char* json;
        const char* written;
        float fontSize;
        juce::uint32 textColour;
    };

    // Input that is no object reads like an empty one. The size 14 and margin 3 equal the defaults
    // and are therefore not written back. The number 4278190335 is 0xFF0000FF, an opaque blue.
    const Case cases[] = {
        {"{}", "{}", 14.0f, 0xFFFFFFFF},
        {"\"not an object\"", "{}", 14.0f, 0xFFFFFFFF},
        {"{\"fontSize\": 18}", "{\"fontSize\": 18}", 18.0f, 0xFFFFFFFF},
        {"{\"fontSize\": 14, \"margin\": 3}", "{}", 14.0f, 0xFFFFFFFF},
        {"{\"textColour\": 4278190335}", "{\"textColour\": 4278190335}", 14.0f, 0xFF0000FF},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        P::Ptr p = new P(nullptr, juce::JSON::parse(juce::String(c.json)));

        EXPECT_EQ(juce::JSON::toString(p->toDynamicObject(), true), juce::String(c.written));
        EXPECT_FLOAT_EQ(p->font.getHeight(), c.fontSize);
        EXPECT_EQ(p->getColour(P::textColour).getARGB(), c.textColour);
        // No case sets these values, so they must read as defaults whatever else the input holds.
        EXPECT_EQ(p->getColour(P::itemColour2).getARGB(), 0xAA222222u);
        EXPECT_EQ(p->getBorderValues(), (std::array<float, 3>{2.0f, 2.0f, 3.0f}));
    }

    // reading again resolves the font again
    P::Ptr p = new P(nullptr, {});
    p->fromDynamicObject(juce::JSON::parse("{\"fontSize\": 22}"));
    // The font is kept beside the stored size, so reading new values has to renew it; otherwise it
    // would stay at 14.
    EXPECT_FLOAT_EQ(p->font.getHeight(), 22.0f);
    // The count and the ids describe the full set of properties, so this number has to change when
    // a property is added or removed.
    EXPECT_EQ(p->getDefaultablePropertyCount(), 9);
    EXPECT_EQ(p->getDefaultablePropertyId(P::itemColour2).toString(), "itemColour2");
}

} // namespace
} // namespace runa
