/*
 * Keeps a RuToggleButton in line with a script button's properties and value. The constructor
 * connects the widget to the processor under the button's index, makes it the wrapper's component
 * and then applies the properties. Single property changes arrive in refreshWidget(i, v), while
 * the version without arguments reads a group of properties again together with the script value.
 * Value updates take another path: refreshWidgetValue lets the widget fetch its state from the
 * processor without a notification, so listeners are not told of a change they did not cause.
 */
#include "scripting/wrappers/ButtonWrapper.h"

#include "core/util/StoredNumber.h"
#include "scripting/components/ScriptButton.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/wrappers/SliderWrapper.h"
#include "ui/frontend/RuToggleButton.h"
#include "ui/laf/FilmstripLookAndFeel.h"

namespace runa
{

using ScriptButtonType = ScriptingApi::Content::ScriptButton;

ScriptCreatedComponentWrappers::ButtonWrapper::ButtonWrapper(ScriptContentComponent* content, int i)
    : ScriptCreatedComponentWrapper(content, i)
{
    auto* sc = getScriptComponent();
    auto* b = new RuToggleButton(sc->getName().toString());
    b->addListener(this);
    b->connectToProcessor(dynamic_cast<Processor*>(getProcessor()), i, sc->getName().toString());

    if (auto* sb = dynamic_cast<ScriptButtonType*>(sc); sb != nullptr && sb->getPopupData().isObject())
        b->setPopupData(sb->getPopupData(), sb->getPopupPosition());

    b->refreshFromProcessor(juce::dontSendNotification);
    // refreshWidget reaches the button through getComponent(), so a property applied before this
    // call would find null and be dropped.
    setWidget(b);
    applyAllProperties();
    setCursorFromParentPanels(*b, sc);
}

ScriptCreatedComponentWrappers::ButtonWrapper::~ButtonWrapper()
{
    // The cast gives null when no toggle button is set, and then there is nothing to unregister
    // from.
    if (auto* b = getButton())
        b->removeListener(this);
}

RuToggleButton* ScriptCreatedComponentWrappers::ButtonWrapper::getButton() const
{
    return dynamic_cast<RuToggleButton*>(getComponent());
}

void ScriptCreatedComponentWrappers::ButtonWrapper::refreshWidget(int i, const juce::var& v)
{
    ScriptCreatedComponentWrapper::refreshWidget(i, v);

    auto* b = getButton();

    if (b == nullptr)
        return;

    using SC = ScriptComponent;

    switch (i)
    {
    case SC::text:
        b->setButtonText(v.toString());
        break;
    case SC::enabled:
        b->setControlEnabled(static_cast<bool>(v));
        break;
    case SC::tooltip:
        b->setTooltip(v.toString());
        break;
    case SC::bgColour:
    case SC::itemColour:
    case SC::itemColour2:
    case SC::textColour:
        // The four colours are read together from the script component, so v itself is not used
        // here.
        updateColours();
        break;
    case SC::saveInPreset:
    case ScriptButtonType::enableMidiLearn:
        b->setCanBeMidiLearned(static_cast<bool>(v));
        break;
    case SC::useUndoManager:
        b->setUseUndoManager(static_cast<bool>(v));
        break;
    case ScriptButtonType::filmstripImage:
    case ScriptButtonType::numStrips:
    case ScriptButtonType::scaleFactor:
        updateFilmstrip();
        break;
    case ScriptButtonType::radioGroup:
        // JUCE switches off the other buttons of the group when a button that is on joins it;
        // sendNotification makes those buttons report the change.
        b->setRadioGroupId(StoredNumber::toInt(v), juce::sendNotification);
        break;
    case ScriptButtonType::isMomentary:
        b->setMomentary(static_cast<bool>(v));
        break;
    case ScriptButtonType::setValueOnClick:
        b->setTriggeredOnMouseDown(static_cast<bool>(v));
        break;
    case ScriptButtonType::mouseCursor:
    {
        // The position in the name list is used directly as the JUCE cursor type, so the list must
        // keep the order of the enum: index 0 gives ParentCursor. An unknown name yields -1 and
        // falls back to the normal cursor.
        const int type = ScriptButtonType::getCursorNames().indexOf(v.toString());
        b->setMouseCursor(type >= 0 ? juce::MouseCursor(static_cast<juce::MouseCursor::StandardCursorType>(type))
                                    : juce::MouseCursor(juce::MouseCursor::NormalCursor));
        break;
    }
    default:
        break;
    }
}

void ScriptCreatedComponentWrappers::ButtonWrapper::refreshWidget()
{
    auto* b = getButton();
    auto* sc = getScriptComponent();

    if (b == nullptr || sc == nullptr)
        return;

    using SC = ScriptComponent;
    b->setControlEnabled(static_cast<bool>(property(SC::enabled)));
    b->setUseUndoManager(static_cast<bool>(property(SC::useUndoManager)));

    // The scale matters to the filmstrip look alone; with another look in use the cast fails and
    // the property is skipped.
    if (auto* laf = dynamic_cast<FilmstripLookAndFeel*>(&b->getLookAndFeel()))
        laf->setScaleFactor(static_cast<float>(static_cast<double>(property(ScriptButtonType::scaleFactor))));

    b->setMomentary(static_cast<bool>(property(ScriptButtonType::isMomentary)));
    updateColours();
    b->setButtonText(property(SC::text).toString());
    b->setToggleState(static_cast<bool>(sc->getValue()), juce::dontSendNotification);
    // Comes after the toggle state, because joining a group switches the other members off only if
    // this button is already on.
    b->setRadioGroupId(StoredNumber::toInt(property(ScriptButtonType::radioGroup)), juce::sendNotification);
}

void ScriptCreatedComponentWrappers::ButtonWrapper::refreshWidgetValue(const juce::var&)
{
    // The passed value is ignored; the processor is the source of the state shown.
    if (auto* b = getButton())
        b->refreshFromProcessor(juce::dontSendNotification);
}

void ScriptCreatedComponentWrappers::ButtonWrapper::updateFilmstrip()
{
    auto* b = getButton();
    const auto image = loadFilmstripImage(getScriptComponent(), property(ScriptButtonType::filmstripImage).toString());

    // An image that could not be loaded leaves the present look as it is.
    if (b == nullptr || image.isNull())
        return;

    // Detaches the button from its current look first, so that it does not refer to that look
    // while the owned one is being replaced.
    b->setLookAndFeel(nullptr);

    auto* laf = new FilmstripLookAndFeel();
    laf->setFilmstripImage(image, StoredNumber::toInt(property(ScriptButtonType::numStrips).toString()),
                           static_cast<bool>(property(ScriptButtonType::isVertical)));
    laf->setScaleFactor(static_cast<float>(static_cast<double>(property(ScriptButtonType::scaleFactor))));
    b->setOwnedLookAndFeel(laf);
}

void ScriptCreatedComponentWrappers::ButtonWrapper::updateColours()
{
    if (auto* b = getButton())
        setFrameworkColours(*b, getScriptComponent());
}

} // namespace runa
