/*
 * Binds combo boxes, toggle buttons and a slider to a synth's parameters and checks both
 * directions of the link. A change in the module is posted, arrives on the message thread and
 * updates the control without telling its listener. A user's change goes to a learning macro if
 * there is one, otherwise to the module, as an undoable action unless that is switched off. A
 * macro connected to the parameter shows its number on the control and may lock it. Popups, held
 * touches and a joint rendering complete the set.
 */
#include "ui/frontend/MacroControlledObject.h"
#include "ui/frontend/RuComboBox.h"
#include "ui/frontend/RuSlider.h"
#include "ui/frontend/RuToggleButton.h"

#include "frontend/CustomAutomationData.h"
#include "frontend/MacroSettings.h"
#include "frontend/UserPresetHandler.h"
#include "scripting/graphics/ScriptedDrawActions.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/frontend/ControllerWithChain.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/ui/data/RLottieTestData.h"
#include "ui/data/RLottieAnimation.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTilePopup.h"
#include "ui/frontend/BorderPanel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace runa
{
namespace
{

using test::ControllerWithChain;
using test::ParamSynth;

/** A combo box that counts the changes it is told of. */
struct CountingComboBox : public RuComboBox
{
    CountingComboBox() : RuComboBox("box")
    {
        // Ids start at 1 because JUCE uses 0 for no selection. They are also the values exchanged
        // with the module, so attribute 3 stands for "Item 3".
        for (int i = 1; i <= 4; ++i)
            addItem("Item " + juce::String(i), i);
    }

    // Counts first, then lets the base class pass the change on. A silent refresh must not get
    // here, so numChanges staying 0 shows that an update from the module was not taken for a
    // user's change.
    void comboBoxChanged(juce::ComboBox* c) override
    {
        ++numChanges;
        RuComboBox::comboBoxChanged(c);
    }

    int numChanges = 0;
};

// Builds presses and releases alike; mods carries the buttons, and 0 stands for a release with no
// button held. Handing the event straight to a handler needs no window or real input.
juce::MouseEvent makePress(juce::Component& c, int mods)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, juce::ModifierKeys(mods),
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {5.0f, 5.0f},
                            now, 1, false);
}

/** A combo box that notes whether it was ever told of anything off the
    message thread. */
struct ThreadCheckingComboBox : public CountingComboBox
{
    // This and the two overrides below are the calls through which module and macro changes reach
    // the control. They record the thread before the base class touches any component state.
    void refreshFromProcessor(juce::NotificationType n) override
    {
        noteThread();
        CountingComboBox::refreshFromProcessor(n);
    }

    void showMacroIndex(int macroIndex) override
    {
        noteThread();
        CountingComboBox::showMacroIndex(macroIndex);
    }

    void hideMacroIndex() override
    {
        noteThread();
        CountingComboBox::hideMacroIndex();
    }

    // Sets the flag and never clears it, so a single call from a worker is still visible at the
    // end of a test.
    void noteThread()
    {
        if (!juce::MessageManager::existsAndIsCurrentThread())
            calledOffMessageThread = true;
    }

    // Atomic because a worker thread could write it while the test thread reads it.
    std::atomic<bool> calledOffMessageThread{false};
};

// A controller with one synth, made afresh for each test so that undo history, macros and
// attributes do not leak between them. Declare it before the controls, so that they are destroyed
// while the controller still exists.
struct BoundControlSetup
{
    BoundControlSetup() : synth(mc.addSynth("Synth1")) {}

    int cutoff() const { return synth->getCutoffIndex(); }
    float cutoffValue() const { return synth->getAttribute(cutoff()); }
    juce::UndoManager& undo() { return *mc.getControlUndoManager(); }

    // Must stay above synth: members are initialised in the order of declaration, and synth is
    // obtained from mc.
    ControllerWithChain mc;
    // Not owned here. Once the chain's handler has removed the synth, neither this pointer nor
    // cutoff() may be used, as both reach into the removed module.
    ParamSynth* synth;
};

TEST(MacroControlledObject, ComboBoxShowsTheRoundedAttributeWithoutTellingItsListener)
{
    BoundControlSetup s;
    // Set silently and before connecting, so the box can only have the value from its own reading
    // of the attribute in connectToProcessor. 2.6 rounds to 3, which selects "Item 3".
    s.synth->setAttribute(s.cutoff(), 2.6f, dispatch::DispatchType::dontSendNotification);
    const auto appliedBefore = s.synth->numExtraApplied;

    CountingComboBox box;
    box.connectToProcessor(s.synth, s.cutoff(), "Cutoff");

    EXPECT_EQ(box.getSelectedId(), 3);
    EXPECT_EQ(box.numChanges, 0);
    EXPECT_EQ(s.synth->numExtraApplied, appliedBefore) << "nothing written back";
    EXPECT_EQ(box.getProcessor(), s.synth);
    // The cast picks the name given to connectToProcessor, since the box also inherits a getName
    // from juce::Component that returns something else.
    EXPECT_EQ(static_cast<MacroControlledObject&>(box).getName(), "Cutoff");
    EXPECT_EQ(box.juce::Component::getName(), "box") << "the component keeps its own name";
    EXPECT_EQ(box.getAutomationIndex(), s.cutoff());

    // The range comes from the item ids, 1 to 4 in whole steps, not from the parameter.
    const auto range = box.getControlRange();
    EXPECT_DOUBLE_EQ(range.start, 1.0);
    EXPECT_DOUBLE_EQ(range.end, 4.0);
    EXPECT_DOUBLE_EQ(range.interval, 1.0);
}

TEST(MacroControlledObject, ModuleChangesReachTheControlAfterTheAsynchronousDispatch)
{
    BoundControlSetup s;
    CountingComboBox box;
    box.connectToProcessor(s.synth, s.cutoff(), "Cutoff");

    s.synth->setAttribute(s.cutoff(), 4.0f, dispatch::DispatchType::sendNotificationAsync);
    // The change is only posted by setAttribute, so the message loop has to run before the box can
    // show it.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return box.getSelectedId() == 4; }, 2000));
    EXPECT_EQ(box.numChanges, 0);
    // Had the box written the value back, it would have left an action here. A change that comes
    // from the module must not become an undo step.
    EXPECT_EQ(s.undo().getNumActionsInCurrentTransaction(), 0);
}

TEST(MacroControlledObject, UserChangesGoThroughTheUndoManagerUnlessSwitchedOff)
{
    for (const bool useUndo : {true, false})
    {
        SCOPED_TRACE(useUndo);
        BoundControlSetup s;
        s.synth->setAttribute(s.cutoff(), 1.0f, dispatch::DispatchType::dontSendNotification);

        CountingComboBox box;
        box.setUseUndoManager(useUndo);
        box.connectToProcessor(s.synth, s.cutoff(), "Cutoff");
        // Start from an empty history, so canUndo below depends on the selection alone.
        s.undo().clearUndoHistory();

        // The synchronous notification makes the write to the module happen inside this call, so
        // it can be checked without running the loop.
        box.setSelectedId(3, juce::sendNotificationSync);
        EXPECT_EQ(box.numChanges, 1);
        EXPECT_FLOAT_EQ(s.cutoffValue(), 3.0f);

        // Both settings write the value; they differ in whether an action is recorded. With undo,
        // going back restores the 1 that was set before connecting.
        EXPECT_EQ(s.undo().canUndo(), useUndo);

        if (useUndo)
        {
            s.undo().undo();
            EXPECT_FLOAT_EQ(s.cutoffValue(), 1.0f);
        }
    }
}

TEST(MacroControlledObject, ToggleButtonFollowsTheHalfWayMarkAndWritesOneOrZero)
{
    BoundControlSetup s;
    RuToggleButton button("button");
    button.connectToProcessor(s.synth, s.cutoff(), "Cutoff");
    EXPECT_FALSE(button.getToggleState());

    struct Case
    {
        float value;
        bool on;
    };

    // The mark itself counts as on: 0.5 switches the button on and 0.49 leaves it off.
    for (const auto& tc : {Case{0.5f, true}, Case{0.49f, false}, Case{1.0f, true}, Case{0.0f, false}})
    {
        s.synth->setAttribute(s.cutoff(), tc.value, dispatch::DispatchType::dontSendNotification);
        // The attribute was set without a notification, so the button has to be told to read it.
        button.refreshFromProcessor(juce::dontSendNotification);
        EXPECT_EQ(button.getToggleState(), tc.on) << tc.value;
    }

    button.setToggleState(true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(s.cutoffValue(), 1.0f);
    button.setToggleState(false, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(s.cutoffValue(), 0.0f);

    const auto range = button.getControlRange();
    EXPECT_DOUBLE_EQ(range.start, 0.0);
    EXPECT_DOUBLE_EQ(range.end, 1.0);
}

TEST(MacroControlledObject, MomentaryButtonWritesOneWhilePressedAndRightPressesDoNothing)
{
    BoundControlSetup s;
    RuToggleButton button("button");
    button.setMomentary(true);
    button.connectToProcessor(s.synth, s.cutoff(), "Cutoff");

    constexpr int left = juce::ModifierKeys::leftButtonModifier;
    constexpr int right = juce::ModifierKeys::rightButtonModifier;

    // The right press comes first, while the button is still off, so that any reaction to it would
    // be visible in both the state and the attribute.
    button.mouseDown(makePress(button, right));
    EXPECT_FALSE(button.getToggleState());
    EXPECT_FLOAT_EQ(s.cutoffValue(), 0.0f);

    button.mouseDown(makePress(button, left));
    EXPECT_TRUE(button.getToggleState());
    EXPECT_FLOAT_EQ(s.cutoffValue(), 1.0f);

    // The button is held at this point. Reacting to the right button here would end the press
    // early and write 0.
    button.mouseUp(makePress(button, right));
    EXPECT_TRUE(button.getToggleState()) << "a right release is ignored too";

    button.mouseUp(makePress(button, 0));
    EXPECT_FALSE(button.getToggleState());
    EXPECT_FLOAT_EQ(s.cutoffValue(), 0.0f);

    // the press and the release are both undoable: undoing them ends at the
    // value before the press
    EXPECT_EQ(s.undo().getNumActionsInCurrentTransaction(), 2);
    // Undoing release and press takes the value from 0 to 1 and back to 0, which is where it
    // already is. Moving it to 0.25 first makes the final 0 proof that the undo really wrote
    // something.
    s.synth->setAttribute(s.cutoff(), 0.25f, dispatch::DispatchType::dontSendNotification);
    s.undo().undo();
    EXPECT_FLOAT_EQ(s.cutoffValue(), 0.0f);
}

TEST(MacroControlledObject, ComboBoxOpensOnlyForTheLeftButton)
{
    CountingComboBox box;
    box.setSize(100, 24);

    box.mouseDown(makePress(box, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE(box.isPopupActive());
    EXPECT_EQ(box.numChanges, 0);
}

TEST(MacroControlledObject, CustomAutomationConnectionsAreNotShownOnAttributeControls)
{
    BoundControlSetup s;
    CountingComboBox box;
    box.connectToProcessor(s.synth, s.cutoff(), "Cutoff");

    auto& macro = *s.mc.getChain().getMacroControlData(3);
    // Added silently, so the box learns of it from the direct call below. The last flag marks the
    // index as that of a custom automation slot, although here it has the same number as the
    // cutoff attribute.
    macro.addConnection(s.synth, s.cutoff(), "Cutoff", {}, {0.0, 1.0}, false, true, juce::dontSendNotification);

    // Module and index both match the box, so comparing these two is not enough. The box also has
    // to notice that the connection belongs to a slot and not to an attribute.
    box.macroConnectionUpdated(3, s.synth, s.cutoff(), true);
    EXPECT_EQ(box.getShownMacroIndex(), -1);
}

TEST(MacroControlledObject, DisabledControlsAndReadOnlyMacrosLockTheControl)
{
    BoundControlSetup s;
    CountingComboBox box;
    box.connectToProcessor(s.synth, s.cutoff(), "Cutoff");

    EXPECT_FALSE(box.isLockedByMacro());
    EXPECT_EQ(box.getMacroIndex(), -1);

    box.setControlEnabled(false);
    // The lock follows setControlEnabled at once, whereas the component's own enabled state
    // changes with the next refresh.
    EXPECT_TRUE(box.isLockedByMacro()) << "no macro, but disabled";
    box.refreshFromProcessor(juce::dontSendNotification);
    EXPECT_FALSE(box.isEnabled());

    box.setControlEnabled(true);
    box.refreshFromProcessor(juce::dontSendNotification);
    EXPECT_TRUE(box.isEnabled());

    auto& macros = s.mc.getChain();
    // The last argument makes the connection read-only, which is what locks the box. Made on the
    // message thread, the connection reaches the box before the call returns, so no loop is
    // needed.
    macros.connectParameter(2, "Synth1", s.cutoff(), "Cutoff", {}, {0.0, 1.0}, true);

    EXPECT_EQ(box.getMacroIndex(), 2);
    EXPECT_EQ(box.getShownMacroIndex(), 2) << "told of the new connection";
    EXPECT_TRUE(box.isLockedByMacro());
    EXPECT_FALSE(box.isEnabled());

    // The lock is looked up in the macro's entry when asked for, so clearing the flag unlocks the
    // box without a new connection notice.
    macros.getMacroControlData(2)->getParameterWithProcessor(s.synth, s.cutoff())->setReadOnly(false);
    EXPECT_FALSE(box.isLockedByMacro());
}

TEST(MacroControlledObject, AnotherAttributeOrModuleIsNoneOfTheControlsBusiness)
{
    BoundControlSetup s;
    auto* other = s.mc.addSynth("Synth2");
    CountingComboBox box;
    box.connectToProcessor(s.synth, s.cutoff(), "Cutoff");

    // Three near misses: the right index in another module, another index in the right module, and
    // no module at all. Accepting any of them would show macro 1 on a control it does not move.
    box.macroConnectionUpdated(1, other, s.cutoff(), true);
    box.macroConnectionUpdated(1, s.synth, s.synth->getEnv2Index(), true);
    box.macroConnectionUpdated(1, nullptr, s.cutoff(), true);
    EXPECT_EQ(box.getShownMacroIndex(), -1);

    box.macroConnectionUpdated(1, s.synth, s.cutoff(), true);
    EXPECT_EQ(box.getShownMacroIndex(), 1);
    // The same notice with false withdraws the number, and -1 stands for no macro.
    box.macroConnectionUpdated(1, s.synth, s.cutoff(), false);
    EXPECT_EQ(box.getShownMacroIndex(), -1);
}

TEST(MacroControlledObject, UndoableEventsDoNothingOnceTheModuleIsGone)
{
    BoundControlSetup s;
    // Takes the old value, then the new one: perform writes 0.75 and undo returns to 0.25.
    MacroControlledObject::UndoableControlEvent e(s.synth, s.cutoff(), 0.25f, 0.75f);

    EXPECT_TRUE(e.perform());
    EXPECT_FLOAT_EQ(s.cutoffValue(), 0.75f);
    EXPECT_TRUE(e.undo());
    EXPECT_FLOAT_EQ(s.cutoffValue(), 0.25f);

    s.mc.getChain().getHandler()->remove(s.synth, true);
    // The event can outlive the module inside the undo history, so it must detect the removal
    // instead of writing through a stale pointer. Returning false tells JUCE's UndoManager that
    // the step failed, upon which it clears its history.
    EXPECT_FALSE(e.perform());
    EXPECT_FALSE(e.undo());
}

TEST(MacroControlledObject, AControlOutlivingItsModuleStaysQuiet)
{
    BoundControlSetup s;
    CountingComboBox box;
    box.connectToProcessor(s.synth, s.cutoff(), "Cutoff");

    s.mc.getChain().getHandler()->remove(s.synth, true);

    // The control does not keep the module alive and reports null once it is gone. Code that uses
    // getProcessor has to allow for that.
    EXPECT_EQ(box.getProcessor(), nullptr);
    EXPECT_EQ(box.getMacroIndex(), -1);
    EXPECT_FALSE(box.isLockedByMacro());
    // The box still works as a plain combo box: the selection has nowhere to be written, and the
    // refresh that follows must not reset it.
    box.setSelectedId(2, juce::sendNotificationSync);
    box.refreshFromProcessor(juce::dontSendNotification);
    EXPECT_EQ(box.getSelectedId(), 2);
}

TEST(MacroControlledObject, ChangesMadeOnAnotherThreadReachTheControlOnlyOnTheMessageThread)
{
    BoundControlSetup s;
    ThreadCheckingComboBox box;
    box.connectToProcessor(s.synth, s.cutoff(), "Cutoff");

    // the attribute, then a macro connection, both from a worker
    std::thread([&] { s.synth->setAttribute(s.cutoff(), 2.0f, dispatch::DispatchType::sendNotificationAsync); }).join();
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return box.getSelectedId() == 2; }, 2000));

    std::thread(
        [&] {
            s.mc.getChain().connectParameter(4, "Synth1", s.cutoff(), "Cutoff", {}, {0.0, 1.0}, true);
        })
        .join();
    // The same kind of call takes effect immediately on the message thread. From a worker it is
    // deferred, hence the wait.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return box.getShownMacroIndex() == 4; }, 2000));

    EXPECT_FALSE(box.calledOffMessageThread);
    EXPECT_EQ(box.numChanges, 0) << "nothing written back";
    // The one application is the worker's own setAttribute. A box that wrote the value back would
    // make it two.
    EXPECT_EQ(s.synth->numExtraApplied, 1);
}

TEST(MacroControlledObject, NoticesPostedForAControlThatIsGoneAreDropped)
{
    BoundControlSetup s;
    // Held by pointer so that it can be destroyed in the middle of the test, while notices for it
    // are still waiting.
    auto box = std::make_unique<ThreadCheckingComboBox>();
    box->connectToProcessor(s.synth, s.cutoff(), "Cutoff");

    s.synth->setAttribute(s.cutoff(), 3.0f, dispatch::DispatchType::sendNotificationAsync);
    std::thread(
        [&] {
            s.mc.getChain().connectParameter(1, "Synth1", s.cutoff(), "Cutoff", {}, {0.0, 1.0}, true);
        })
        .join();

    // No message loop has run since the two changes, so both notices are pending when the box
    // goes. The loop below then delivers them; a notice holding a plain pointer to the box would
    // reach freed memory.
    box.reset();
    test::runMessageLoopFor(100);
    EXPECT_FLOAT_EQ(s.cutoffValue(), 3.0f);
}

TEST(MacroControlledObject, TheTagShowsTheMacroNumberFromOne)
{
    BoundControlSetup s;
    CountingComboBox box;
    box.setSize(60, 24);
    box.connectToProcessor(s.synth, s.cutoff(), "Cutoff");
    auto& tag = box.getNumberTag();

    EXPECT_EQ(tag.getParentComponent(), &box);
    // The tag lies over the whole box as its child, so it follows the box's size and is painted
    // together with it.
    EXPECT_EQ(tag.getBounds(), box.getLocalBounds());
    EXPECT_FALSE(tag.isVisible());

    s.mc.getChain().connectParameter(0, "Synth1", s.cutoff(), "Cutoff", {}, {0.0, 1.0}, false);
    EXPECT_TRUE(tag.isVisible());
    // Macros are counted from 0 inside and from 1 on screen, so macro 0 shows as 1. That leaves 0
    // free to mean no number, which is what the hidden tag holds after the removal below.
    EXPECT_EQ(tag.getNumber(), 1);
    EXPECT_EQ(tag.findColour(MacroControlledObject::itemColour1), juce::Colour(0x66333333)) << "the box's colours";

    s.mc.getChain().getMacroControlData(0)->removeConnection(0, juce::sendNotificationSync);
    EXPECT_FALSE(tag.isVisible());
    EXPECT_EQ(tag.getNumber(), 0);
    EXPECT_EQ(box.getShownMacroIndex(), -1);
}

TEST(MacroControlledObject, ALearningMacroTakesTheChangeInsteadOfTheModule)
{
    BoundControlSetup s;
    // While a macro is learning, a control the user moves is connected to that macro instead of
    // writing its value.
    s.mc.getMacroSettings().setMacroLearnMode(5);

    CountingComboBox box;
    RuToggleButton button("button");
    box.connectToProcessor(s.synth, s.cutoff(), "Cutoff");
    button.connectToProcessor(s.synth, s.synth->getEnv2Index(), "Env2");

    // Without learning this would write 3 to the cutoff. Here the value is held back, no undo
    // action is recorded, and the box becomes connection 0 of macro 5. The button follows as
    // connection 1.
    box.setSelectedId(3, juce::sendNotificationSync);
    button.mouseDown(makePress(button, juce::ModifierKeys::leftButtonModifier));
    button.mouseUp(makePress(button, 0));

    EXPECT_FLOAT_EQ(s.cutoffValue(), 0.0f);
    EXPECT_FLOAT_EQ(s.synth->getAttribute(s.synth->getEnv2Index()), 0.0f);
    EXPECT_FALSE(s.undo().canUndo());

    auto* macro = s.mc.getChain().getMacroControlData(5);
    EXPECT_EQ(macro->getNumConnections(), 2);

    for (auto* c : {static_cast<MacroControlledObject*>(&box), static_cast<MacroControlledObject*>(&button)})
    {
        EXPECT_EQ(c->getMacroIndex(), 5);
        EXPECT_TRUE(c->isLockedByMacro());
    }

    EXPECT_FALSE(box.isEnabled());
    EXPECT_FALSE(button.isEnabled());

    // the box's entry carries its items for the macro's display
    const auto converter = ValueDisplayConverter::fromCompactString(macro->getConnection(0)->getConverter());
    // The list is indexed by value while ids start at 1, so "Nothing" fills position 0 and
    // position 3 is "Item 3".
    EXPECT_EQ(converter.itemList, juce::StringArray({"Nothing", "Item 1", "Item 2", "Item 3", "Item 4"}));

    // -1 ends the learning, as no macro has that index.
    s.mc.getMacroSettings().setMacroLearnMode(-1);
}

TEST(MacroControlledObject, AHeldTouchFiresOnceOnTouchDevicesOnly)
{
    struct Holder : public TouchAndHoldComponent
    {
        void touchAndHold(juce::Point<int> p) override
        {
            ++numFired;
            where = p;
        }

        int numFired = 0;
        juce::Point<int> where;
    };

    struct Case
    {
        MainController::DeviceType device;
        float dragDistance;
        int fired;
    };

    // A desktop never fires, a touch device fires when the finger stays put, and a finger that has
    // moved 10 pixels counts as dragging, so nothing fires.
    for (const auto& tc :
         {Case{MainController::DeviceType::Desktop, 0.0f, 0}, Case{MainController::DeviceType::iPad, 0.0f, 1},
          Case{MainController::DeviceType::iPhone, 10.0f, 0}})
    {
        // The device type is static and outlives the test, so it has to be reset at the end or
        // later tests would run as a touch device.
        MainController::setCurrentDeviceType(tc.device);
        Holder h;
        h.setDragDistance(tc.dragDistance);
        h.startTouch({4, 5});
        // Longer than the one-second hold, so a touch that is going to fire has done so by now.
        test::runMessageLoopFor(1300);

        EXPECT_EQ(h.numFired, tc.fired) << (int)tc.device;

        if (tc.fired == 1)
        {
            EXPECT_EQ(h.where, juce::Point<int>(4, 5));
        }
    }

    // released before the second is over
    MainController::setCurrentDeviceType(MainController::DeviceType::iPad);
    Holder h;
    h.startTouch({});
    // Aborting stops the pending hold: although the loop then runs past the full second, nothing
    // may fire.
    h.abortTouch();
    test::runMessageLoopFor(1200);
    EXPECT_EQ(h.numFired, 0);

    h.setTouchEnabled(false);
    EXPECT_FALSE(h.isTouchEnabled());
    MainController::resetDeviceType();
}

TEST(MacroControlledObject, AnUnknownCustomAutomationSlotShowsNoMacro)
{
    BoundControlSetup s;
    CountingComboBox box;
    box.connectToProcessor(s.synth, s.cutoff(), "Cutoff");
    s.mc.getChain().connectParameter(1, "Synth1", s.cutoff(), "Cutoff", {}, {0.0, 1.0}, true);
    EXPECT_EQ(box.getShownMacroIndex(), 1);

    // The connection to the cutoff attribute still exists in macro 1. Once the control stands for
    // a slot it no longer counts, so an unknown slot must clear the number already shown instead
    // of leaving it behind.
    box.connectToCustomAutomation("NoSuchSlot");
    EXPECT_EQ(box.getAutomationIndex(), -1);
    EXPECT_EQ(box.getMacroIndex(), -1);
    EXPECT_EQ(box.getShownMacroIndex(), -1);
    EXPECT_FALSE(box.isTargetOfGlobalModulator());
}

TEST(MacroControlledObject, ACustomAutomationControlFollowsTheMacroOfItsSlot)
{
    BoundControlSetup s;
    using Slot = MainController::UserPresetHandler::CustomAutomationData;
    auto& handler = s.mc.getUserPresetHandler();
    // Custom automation slots belong to the custom preset model, so the handler is switched to it
    // first.
    handler.setUseCustomUserPresetModel(true, false);

    MainController::UserPresetHandler::CustomAutomationDataList slots;

    for (auto id : {"A", "B"})
        slots.add(new Slot(slots, &s.mc, slots.size(),
                           juce::JSON::parse(R"({"ID": ")" + juce::String(id) + R"(", "connections": []})")));

    ASSERT_TRUE(handler.setCustomAutomationData(slots));

    // one control stands for slot "B" (index 1), the other for attribute 1
    CountingComboBox slotBox;
    slotBox.connectToProcessor(s.synth, s.cutoff(), "Cutoff");
    // Replaces the cutoff index with that of the slot. The synth stays the connected module, and
    // the lookup now goes by slot.
    slotBox.connectToCustomAutomation("B");
    EXPECT_EQ(slotBox.getAutomationIndex(), 1);

    CountingComboBox attributeBox;
    // Chosen to collide: same module and same index 1 as slot "B", but meaning an attribute. The
    // custom automation flag is the one thing that tells the two apart.
    attributeBox.connectToProcessor(s.synth, 1, "Attribute1");

    s.mc.getChain().getMacroControlData(2)->addConnection(s.synth, 1, "B", {}, {0.0, 1.0}, false, true,
                                                          juce::sendNotificationSync);

    EXPECT_EQ(slotBox.getMacroIndex(), 2);
    EXPECT_EQ(slotBox.getShownMacroIndex(), 2);
    EXPECT_EQ(attributeBox.getShownMacroIndex(), -1) << "the slot's macro is not the attribute's";
    // The entry was added with the read-only flag off, so the number is shown while the control
    // stays usable.
    EXPECT_FALSE(slotBox.isLockedByMacro());

    // a control connected later finds its macro at once
    CountingComboBox later;
    later.connectToProcessor(s.synth, s.cutoff(), "Cutoff");
    later.connectToCustomAutomation("B");
    // The connection was announced before this box existed, so connecting has to look up the
    // current macro instead of waiting for a notice. Index 2 appears on the tag as 3.
    EXPECT_EQ(later.getShownMacroIndex(), 2);
    EXPECT_EQ(later.getNumberTag().getNumber(), 3);
}

TEST(MacroControlledObject, PressingTheComboBoxShowsItsMenuThroughThePresenter)
{
    test::ScriptedDialogPresenter presenter;
    // The scripted answer stands in for a user who picks the item with id 2.
    presenter.menuAnswer = 2;

    BoundControlSetup s;
    CountingComboBox box;
    box.setSize(100, 24);
    box.connectToProcessor(s.synth, s.cutoff(), "Cutoff");

    box.mouseDown(makePress(box, juce::ModifierKeys::leftButtonModifier));
    // The menu does not open within the press itself, so the loop has to run before the presenter
    // has recorded it.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return !presenter.menus.empty(); }, 2000));
    ASSERT_EQ(presenter.menus.size(), 1u);
    EXPECT_EQ(presenter.menus[0], juce::StringArray({"Item 1", "Item 2", "Item 3", "Item 4"}));

    EXPECT_EQ(box.getSelectedId(), 2);
    EXPECT_FLOAT_EQ(s.cutoffValue(), 2.0f);
    // A choice from the menu counts as one user change and takes the same path to the module as a
    // direct selection.
    EXPECT_EQ(box.numChanges, 1);
}

TEST(MacroControlledObject, AButtonWithPopupDataOpensAndClosesItsPopup)
{
    BoundControlSetup s;
    FloatingTile root(&s.mc, nullptr, {});
    root.setSize(400, 300);

    RuToggleButton button("button");
    // The button has to sit inside the root tile, since that is where its popup is shown.
    root.addAndMakeVisible(button);
    button.setBounds(10, 10, 40, 20);
    button.connectToProcessor(s.synth, s.cutoff(), "Cutoff");

    // The raw pointer is not deleted here: the juce::var made from it below holds the object by
    // reference count.
    auto* layout = new juce::DynamicObject();
    layout->setProperty("Type", "Tabs");
    button.setPopupData(juce::var(layout), {5, 25, 120, 80});

    // A press and a release make one click. The first click switches the button on and opens the
    // popup, the second switches it off, closes the popup and leaves 0 in the module.
    const auto press = [&]
    {
        button.mouseDown(makePress(button, juce::ModifierKeys::leftButtonModifier));
        button.mouseUp(makePress(button, 0));
    };

    press();
    ASSERT_NE(button.getCurrentPopup(), nullptr);
    EXPECT_EQ(root.getCurrentFloatingPanel(), button.getCurrentPopup());
    EXPECT_TRUE(button.getToggleState());

    press();
    EXPECT_EQ(button.getCurrentPopup(), nullptr);
    EXPECT_EQ(root.getCurrentFloatingPanel(), nullptr);
    EXPECT_FALSE(button.getToggleState());
    EXPECT_FLOAT_EQ(s.cutoffValue(), 0.0f);
}

TEST(MacroControlledObject, KnobToggleComboBoxAndPanelsRenderTogether)
{
    BoundControlSetup s;
    RuSlider knob("Knob");
    knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle(juce::Slider::TextBoxBelow, true, 80, 18);
    knob.setMode(RuSlider::Frequency);
    knob.setBounds(0, 0, 80, 90);
    knob.connectToProcessor(s.synth, s.cutoff(), "Cutoff");

    RuToggleButton toggle("Bypass");
    toggle.setButtonText("Bypass");
    toggle.setBounds(0, 0, 100, 30);
    toggle.connectToProcessor(s.synth, s.synth->getEnv2Index(), "Env2");

    CountingComboBox box;
    box.setBounds(0, 0, 120, 28);
    // Box and toggle share one parameter, so the value 1 set below means "on" for the toggle and
    // "Item 1" for the box.
    box.connectToProcessor(s.synth, s.synth->getEnv2Index(), "Env2");

    s.synth->setAttribute(s.cutoff(), 1500.0f, dispatch::DispatchType::dontSendNotification);
    s.synth->setAttribute(s.synth->getEnv2Index(), 1.0f, dispatch::DispatchType::dontSendNotification);
    // The values above were set silently, so the controls still hold what they read when
    // connecting and need an explicit refresh.
    knob.refreshFromProcessor(juce::dontSendNotification);
    toggle.refreshFromProcessor(juce::dontSendNotification);
    box.refreshFromProcessor(juce::dontSendNotification);
    s.mc.getChain().connectParameter(0, "Synth1", s.cutoff(), "Cutoff", {}, {20.0, 20000.0}, false);
    s.mc.getChain().connectParameter(3, "Synth1", s.synth->getEnv2Index(), "Env2", {}, {0.0, 1.0}, false);

    // a panel replaying a routine with a Multiply layer, and one showing an animation
    DrawActions::Handler handler;
    // The panel gets a plain pointer to the handler, which is declared first and so outlives it.
    // The same order holds for the animation and its panel below.
    BorderPanel routine(&handler);
    routine.setUsingCustomPaintRoutine(true);
    routine.setSize(160, 90);
    // The drawing is recorded here and replayed when the panel paints. Actions added between
    // beginBlendLayer and endLayer go into the layer, and flush closes the recording before
    // anything is painted.
    handler.beginDrawing();
    handler.addDrawAction(new ScriptedDrawActions::fillAll(juce::Colour(0xff2060c0)));
    handler.addDrawAction(new ScriptedDrawActions::setColour(juce::Colour(0xffffe060)));
    handler.addDrawAction(new ScriptedDrawActions::fillRect({10.0f, 10.0f, 90.0f, 70.0f}));
    ASSERT_TRUE(handler.beginBlendLayer("Multiply", 1.0f));
    handler.addDrawAction(new ScriptedDrawActions::setColour(juce::Colour(0xff80ff80)));
    handler.addDrawAction(new ScriptedDrawActions::fillEllipse({60.0f, 20.0f, 90.0f, 60.0f}));
    handler.endLayer();
    handler.flush();

    RLottieAnimation animation(s.mc.getRLottieManager(), test::slidingSquareJson);
    animation.setSize(160, 80);
    animation.setFrame(30);
    BorderPanel animated(nullptr);
    animated.setAnimation(&animation);
    animated.setSize(160, 80);

    // Start at 10, add the widths 80, 100, 120, 160 and 160 with 15 after each, and the row ends
    // at 705, within the 720 pixels. The tallest control is 90 high and begins at 5, so it fits
    // into 100.
    juce::Image img(juce::Image::ARGB, 720, 100, true);

    {
        juce::Graphics g(img);
        g.fillAll(juce::Colour(0xff303030));

        int x = 10;

        for (auto* c : std::initializer_list<juce::Component*>{&knob, &toggle, &box, &routine, &animated})
        {
            // setOrigin adds to the current origin. Without restoring the state after each
            // control, the offsets would pile up and push later ones out of the image.
            juce::Graphics::ScopedSaveState ss(g);
            g.setOrigin(x, 5);
            // Paints the children as well, so the macro number tags are included.
            c->paintEntireComponent(g, false);
            x += c->getWidth() + 15;
        }
    }

    // yellow under the green Multiply layer turns green; yellow outside stays
    EXPECT_EQ(img.getPixelAt(355 + 40, 5 + 45), juce::Colour(0xffffe060));
    // Multiply works per channel: ff * 80 gives 80, e0 * ff gives e0, and 60 * 80 gives 96 * 128 /
    // 255 = 48, or 30 in hex.
    EXPECT_EQ(img.getPixelAt(355 + 80, 5 + 45), juce::Colour(0xff80e030));
    EXPECT_TRUE(animation.isValid());

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile("bound-controls.png");
    // juce::FileOutputStream appends to an existing file, so a picture from an earlier run has to
    // go first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(img, out);

    // Frequency mode formats the 1500 set above in kilohertz.
    EXPECT_EQ(knob.getTextFromValue(knob.getValue()), "1.5 kHz");
    EXPECT_TRUE(knob.getNumberTag().isVisible());
    EXPECT_EQ(box.getText(), "Item 1");
    // Macro index 3, shown counted from 1.
    EXPECT_EQ(box.getNumberTag().getNumber(), 4);

    // something was drawn where each control sits
    for (const auto& p : {juce::Point<int>(50, 45), juce::Point<int>(115, 20), juce::Point<int>(270, 18)})
        EXPECT_NE(img.getPixelAt(p.x, p.y), juce::Colour(0xff303030)) << p.toString();
}

} // namespace
} // namespace runa
