/*
 * Shows a live broadcaster in a panel: a row per target, the last values in an editable line, and
 * buttons for reset and breakpoint. A timer polls the broadcaster, refreshes the texts and lets
 * the title strip flash when the message count has changed. The timer, the buttons and typed
 * values reach the broadcaster through withBroadcaster(), which finds the object again, takes the
 * locks and skips the work if it can't get them. Painting uses only the texts and flags that the
 * last successful poll stored.
 */
#include "scripting/api/ScriptBroadcasterDisplay.h"

#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/interpreter/VarGraph.h"
#include "scripting/objects/DebugableObjectBase.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/widgets/SimpleVarBody.h"

namespace runa
{

using Display = ScriptingObjects::ScriptBroadcaster::Display;

namespace script_broadcaster_display_cpp
{
const juce::Colour highlight(0xff90ffb1);

// Gives an empty string if the conversion fails, so no partial text is shown.
juce::String oneLineJSON(const juce::var& v)
{
    juce::String text;
    return VarGraph::toJSON(v, true, 1 << 16, text) ? text : juce::String();
}

// Accepts null at each step, because the constructor calls it in its initialiser list, before b
// has been checked.
MainController* controllerOf(ScriptingObjects::ScriptBroadcaster* b)
{
    auto* p = b != nullptr ? b->getScriptProcessor() : nullptr;
    return p != nullptr ? p->getMainController() : nullptr;
}
} // namespace script_broadcaster_display_cpp

using namespace script_broadcaster_display_cpp;

//==============================================================================
Display::Row::Row(Display& parent, TargetBase* t)
    : enableButton("enable", nullptr, parent), workspaceButton("workspace", nullptr, parent), target(t)
{
    // The target t must not be null here, as its state is read directly. Later accesses go through
    // the weak reference, since the target can disappear before its row does.
    enableButton.setToggleModeWithColourChange(true);
    enableButton.setToggleStateAndUpdateIcon(t->enabled, true);
    enableButton.onClick = [this]()
    {
        if (auto* tb = target.get())
            tb->enabled = enableButton.getToggleState();
    };

    // Only delayed callbacks get an icon. For the others the path stays empty, which paint() uses
    // to choose the layout.
    if (t->getItemId() == juce::Identifier("Delayed Callback"))
        icon = parent.createPath("delay");

    addAndMakeVisible(enableButton);
    addAndMakeVisible(workspaceButton);
}

juce::String Display::Row::getText() const
{
    auto* t = target.get();

    if (t == nullptr)
        return "Dangling";

    const auto& o = t->obj;

    if (o.isString())
        return o.toString();

    // Has to come before the JSON case: such an object also counts as an object and would be
    // written out in full instead of by its name.
    if (auto* d = dynamic_cast<DebugableObjectBase*>(o.getObject()))
        return d->debugNameText();

    if (o.isObject() || o.isArray())
        return oneLineJSON(o);

    return {};
}

// Copies what paint() needs, so that drawing does not touch the target outside the locks. The
// callers run it inside withBroadcaster().
void Display::Row::refresh()
{
    auto* t = target.get();
    shownText = getText();
    pending = t != nullptr && t->hasPendingCall();
    repaint();
}

void Display::Row::resized()
{
    auto area = getLocalBounds();
    enableButton.setBounds(area.removeFromLeft(RowHeight).reduced(3));
    workspaceButton.setBounds(area.removeFromRight(RowHeight).reduced(3));
}

void Display::Row::paint(juce::Graphics& g)
{
    const auto box = getLocalBounds().toFloat().reduced(1.0f);
    g.setColour(SimpleVarBody::white(0.1f));
    g.fillRoundedRectangle(box, 3.0f);
    g.drawRoundedRectangle(box, 3.0f, 1.0f);

    auto area = getLocalBounds();
    area.removeFromLeft(RowHeight);
    area.removeFromRight(RowHeight);

    if (!icon.isEmpty())
    {
        const auto square = area.removeFromLeft(RowHeight).reduced(3).toFloat();
        // Works on a copy because scaleToFit() changes the path itself, and the stored icon must
        // keep its shape for the next paint.
        auto p = icon;
        p.scaleToFit(square.getX(), square.getY(), square.getWidth(), square.getHeight(), true);
        g.setColour(pending ? highlight : SimpleVarBody::white(0.3f));
        g.fillPath(p);
    }

    area.removeFromLeft(icon.isEmpty() ? 10 : 20);
    g.setFont(SimpleVarBody::codeFont());
    g.setColour(SimpleVarBody::white(0.7f));
    g.drawText(shownText, area, juce::Justification::centredLeft, true);
}

//==============================================================================
Display::Display(ScriptBroadcaster* b, ApiProviderBase::Holder* holder)
    : ComponentForDebugInformation(b, holder),
      SimpleTimer(controllerOf(b) != nullptr ? controllerOf(b)->getGlobalUIUpdater() : nullptr), mc(controllerOf(b)),
      resetButton("reset", this, *this), breakpointButton("breakpoint", this, *this)
{
    setName(ComponentForDebugInformation::getTitle());

    // A single or double click starts editing. The last argument, false, means that losing the
    // focus keeps the typed text, which then goes to labelTextChanged().
    valueLine.setEditable(true, true, false);
    valueLine.setColour(juce::Label::textColourId, juce::Colours::black);
    valueLine.setColour(juce::Label::backgroundColourId, juce::Colours::white.withAlpha(0.35f));
    valueLine.setColour(juce::Label::outlineColourId, juce::Colours::black.withAlpha(0.8f));
    valueLine.setColour(juce::Label::outlineWhenEditingColourId, highlight);
    valueLine.setColour(juce::TextEditor::focusedOutlineColourId, highlight);
    valueLine.setColour(juce::TextEditor::highlightColourId, highlight);
    valueLine.setFont(SimpleVarBody::codeFont());
    valueLine.addListener(this);
    addAndMakeVisible(valueLine);

    resetButton.setTooltip("Reset to initial value");
    breakpointButton.setTooltip("Set a breakpoint when a message is sent");
    breakpointButton.setToggleModeWithColourChange(true);

    if (b != nullptr)
    {
        breakpointButton.setToggleStateAndUpdateIcon(b->hasBreakpoint(), true);
        // Starting from the current count keeps the first timer call from flashing for messages
        // sent before the panel was opened.
        lastMessageCount = b->getMessageCount();
    }

    addAndMakeVisible(resetButton);
    addAndMakeVisible(breakpointButton);

    // If the broadcaster can't be reached now, an empty layout still gives the panel a size. The
    // next successful poll sees a different shownBroadcaster and builds the rows.
    if (!withBroadcaster([this](ScriptBroadcaster& found) { rebuildRows(&found); }))
        rebuildRows(nullptr);

    start();
}

Display::~Display()
{
    // Stops the timer before the members that its callback uses are destroyed.
    stop();
}

// Runs f with the broadcaster while both locks are held and returns true only if f was run. The
// reference is meant for the duration of f and should not be kept.
bool Display::withBroadcaster(const std::function<void(ScriptBroadcaster&)>& f)
{
    findObjectByExpression();

    // a compile holds lock 1 throughout: skip without waiting for it
    if (!ReadWriteSpinLock::ScopedTryReadLock(getLock()).isLocked())
        return false;

    // lock 1 first, then one try of the compile lock, as every other script
    // user on the message thread does, so no compile that holds lock 1 can
    // wait for this reader
    const LockHelpers::SafeLock sl(mc, LockHelpers::Type::ScriptLock);

    if (sl.isRefused())
        return false;

    // The lock taken by the first check was a temporary and is already released, so it has to be
    // tried again: a compile may have begun in between.
    const ReadWriteSpinLock::ScopedTryReadLock compileLock(getLock());
    auto* b = getObjectAs<ScriptBroadcaster>();

    if (!compileLock.isLocked() || b == nullptr)
        return false;

    // Both locks are scoped, so they are released even if f throws.
    f(*b);
    return true;
}

// Must run inside withBroadcaster() unless b is null, which leaves the panel without rows.
void Display::rebuildRows(ScriptBroadcaster* b)
{
    rows.clear();
    shownBroadcaster = b;
    numTargets = b != nullptr ? b->getNumTargets() : 0;

    for (int i = 0; i < numTargets; ++i)
    {
        auto* r = rows.add(new Row(*this, b->getTarget(i)));
        r->refresh();
        addAndMakeVisible(r);
    }

    setSize(400, RowHeight * rows.size() + 60);
    // setSize() calls resized() only when the size changes. With the same number of targets it
    // would not, and the new rows would have no bounds.
    resized();
}

void Display::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop(RowHeight);
    resetButton.setBounds(4, 4, 20, 20);
    breakpointButton.setBounds(4 + RowHeight, 4, 20, 20);

    for (auto* r : rows)
        r->setBounds(area.removeFromTop(RowHeight));

    // What is left below the rows is shared by the caption on the left and the value line, which
    // takes the rest.
    area.removeFromTop(5);
    captionArea = area.removeFromLeft(95);
    area.removeFromLeft(5);
    valueLine.setBounds(area);
}

void Display::paint(juce::Graphics& g)
{
    const auto top = getLocalBounds().removeFromTop(RowHeight);
    // The strip fades with flashLevel: 1.0 draws it at 0.3 opacity, 0.5 at 0.15.
    g.setColour(juce::Colours::white.withAlpha(0.3f * flashLevel));
    g.fillRect(top);

    g.setColour(SimpleVarBody::white(0.8f));
    g.setFont(getCurrentBoldFont(14.0f));
    g.drawText("Current Value: ", captionArea, juce::Justification::centredRight, false);

    if (sourceText.isNotEmpty())
        g.drawText(sourceText, top, juce::Justification::centred, true);
}

void Display::timerCallback()
{
    withBroadcaster(
        [this](ScriptBroadcaster& b)
        {
            // Compares the object as well as the count, because another broadcaster may have the
            // same number of targets.
            if (b.getNumTargets() != numTargets || shownBroadcaster.get() != &b)
                rebuildRows(&b);

            for (auto* r : rows)
                r->refresh();

            sourceText = b.getNumSources() > 0 ? "Source: " + b.getSource(0)->getItemId().toString() : juce::String();

            // Leaves the line alone while the user is typing, or each poll would overwrite the
            // input.
            if (!valueLine.isBeingEdited())
            {
                juce::Array<juce::var> values;

                for (int i = 0; i < b.getNumArguments(); ++i)
                    values.add(b.getLastValue(i));

                // Removes only the outermost brackets: the values [1, 2] and 3 are written as [[1,
                // 2], 3] and shown as [1, 2], 3. The silent update keeps labelTextChanged() from
                // posting the shown values back on each poll.
                const auto text = oneLineJSON(juce::var(values));
                valueLine.setText(text.fromFirstOccurrenceOf("[", false, false).upToLastOccurrenceOf("]", false, false),
                                  juce::dontSendNotification);
            }

            const int count = b.getMessageCount();

            // Without new messages the flash decays by a fifth per poll: 1.0, 0.8, 0.64, 0.512.
            if (count == lastMessageCount)
                flashLevel *= 0.8f;
            else
                flashLevel = 1.0f;

            lastMessageCount = count;
            repaint();
        });
}

bool Display::postTypedValues(const juce::String& text)
{
    // A new engine for each input, separate from the script's own, so variables of the script are
    // not known here. The time limit ends an input that would loop forever.
    juce::JavascriptEngine engine;
    engine.maximumExecutionTime = juce::RelativeTime::seconds(15.0);

    juce::Result r = juce::Result::ok();
    // Puts back the brackets that the timer removed, so text left as shown evaluates to a list
    // again: 1, 2 becomes [1, 2].
    const auto values = engine.evaluate("[" + text + "]", &r);

    if (r.wasOk())
    {
        withBroadcaster(
            [&](ScriptBroadcaster& b)
            {
                // postMessage() can throw a string. It is caught inside the callback and turned
                // into a failed result, so it takes the same path as a syntax error.
                try
                {
                    b.postMessage(values);
                }
                catch (const juce::String& e)
                {
                    r = juce::Result::fail(e);
                }
            });
    }

    if (r.failed())
    {
        lastError = r.getErrorMessage();
        showMessageWithIcon("Error at evaluating input", lastError, 3);
        return false;
    }

    lastError.clear();
    return true;
}

void Display::labelTextChanged(juce::Label* l)
{
    // Only edits by the user arrive here, because the timer sets the text without a notification.
    postTypedValues(l->getText());
}

void Display::buttonClicked(juce::Button* button)
{
    // The breakpoint follows the button's toggle state, so a second click removes it.
    withBroadcaster(
        [&](ScriptBroadcaster& b)
        {
            if (button == &resetButton)
                b.reset();
            else if (button == &breakpointButton)
                b.setBreakpoint(breakpointButton.getToggleState());
        });
}

} // namespace runa
