/*
 * Shows a script combo box through a RuComboBox connected to the processor under the box's index.
 * Property changes go through refreshWidget, which passes most values straight on but rebuilds the
 * whole menu when the items change. The selection has two sources: rebuildItems takes it from the
 * script component's value, and refreshWidgetValue lets the widget read it from the processor.
 * Both leave listeners without a notification.
 */
#include "scripting/wrappers/ComboBoxWrapper.h"

#include "core/util/StoredNumber.h"
#include "scripting/components/ScriptComboBox.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/wrappers/SliderWrapper.h"
#include "ui/frontend/RuComboBox.h"

namespace runa
{

using ScriptComboBoxType = ScriptingApi::Content::ScriptComboBox;

ScriptCreatedComponentWrappers::ComboBoxWrapper::ComboBoxWrapper(ScriptContentComponent* content, int i)
    : ScriptCreatedComponentWrapper(content, i)
{
    auto* sc = getScriptComponent();
    auto* cb = new RuComboBox(sc->getName().toString());
    cb->connectToProcessor(dynamic_cast<Processor*>(getProcessor()), i, sc->getName().toString());
    cb->addListener(this);
    // Must come before the properties, since refreshWidget and rebuildItems find the box through
    // getComponent() and return early without it.
    setWidget(cb);
    applyAllProperties();
    // Runs after the properties because a selection can only be shown once the items with their
    // ids exist.
    cb->refreshFromProcessor(juce::dontSendNotification);
    setCursorFromParentPanels(*cb, sc);
}

ScriptCreatedComponentWrappers::ComboBoxWrapper::~ComboBoxWrapper()
{
    if (auto* cb = getComboBox())
        cb->removeListener(this);
}

RuComboBox* ScriptCreatedComponentWrappers::ComboBoxWrapper::getComboBox() const
{
    return dynamic_cast<RuComboBox*>(getComponent());
}

void ScriptCreatedComponentWrappers::ComboBoxWrapper::refreshWidget(int i, const juce::var& v)
{
    ScriptCreatedComponentWrapper::refreshWidget(i, v);

    auto* cb = getComboBox();

    if (cb == nullptr)
        return;

    switch (i)
    {
    case ScriptComponent::text:
        cb->setTextWhenNothingSelected(v.toString());
        break;
    case ScriptComponent::enabled:
        cb->setControlEnabled(static_cast<bool>(v));
        break;
    case ScriptComponent::tooltip:
        cb->setTooltip(v.toString());
        break;
    case ScriptComponent::bgColour:
    case ScriptComponent::itemColour:
    case ScriptComponent::itemColour2:
    case ScriptComponent::textColour:
        // Colours are taken from the script component as a set, whichever of the four has changed.
        setFrameworkColours(*cb, getScriptComponent());
        break;
    case ScriptComponent::useUndoManager:
        cb->setUseUndoManager(static_cast<bool>(v));
        break;
    case ScriptComboBoxType::items:
        rebuildItems();
        break;
    case ScriptComboBoxType::fontName:
    case ScriptComboBoxType::fontSize:
    case ScriptComboBoxType::fontStyle:
        // The new font value is not handed over here; a fresh layout and repaint make the box draw
        // its text again.
        cb->resized();
        cb->repaint();
        break;
    case ScriptComboBoxType::enableMidiLearn:
        cb->setCanBeMidiLearned(static_cast<bool>(v));
        break;
    case ScriptComboBoxType::popupAlignment:
        cb->getProperties().set("popupAlignment", v);
        break;
    case ScriptComboBoxType::useCustomPopup:
        // Skips the call when the mode already matches, so applying the same value again does not
        // switch anything.
        if (static_cast<bool>(v) != cb->isUsingSubmenus())
            cb->setUseSubmenus(static_cast<bool>(v));
        break;
    default:
        break;
    }
}

void ScriptCreatedComponentWrappers::ComboBoxWrapper::rebuildItems()
{
    auto* cb = getComboBox();
    auto* box = dynamic_cast<ScriptComboBoxType*>(getScriptComponent());

    if (cb == nullptr || box == nullptr)
        return;

    // Clearing also drops the selection, which is why it is set again at the end; without a
    // notification the gap in between stays unseen by listeners.
    cb->clear(juce::dontSendNotification);
    // Ids count from 1 because JUCE keeps 0 for "nothing selected". With three items the ids are
    // 1, 2 and 3, and a stored value of 2 selects the second one.
    cb->addItemList(box->getItemList(), 1);
    cb->rebuildPopupMenu();
    cb->setSelectedId(StoredNumber::toInt(box->getValue()), juce::dontSendNotification);
}

void ScriptCreatedComponentWrappers::ComboBoxWrapper::refreshWidgetValue(const juce::var&)
{
    if (auto* cb = getComboBox())
        cb->refreshFromProcessor(juce::dontSendNotification);
}

} // namespace runa
