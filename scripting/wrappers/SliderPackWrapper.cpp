/*
 * Puts a slider-pack editor on screen for a script slider pack and keeps it in step with the
 * component. The constructor builds the editor on the pack's data, hands it to the base class and
 * applies the properties. Later changes arrive one at a time through refreshWidget(), which passes
 * range and colour changes to their own update methods and sets the plain flags directly. The
 * widths travel separately, with the value refresh. A timer polls the values while the pack is
 * bound to data that is not its own.
 */
#include "scripting/wrappers/SliderPackWrapper.h"

#include "scripting/components/ScriptSliderPack.h"
#include "scripting/graphics/ScriptConversions.h"
#include "ui/data/SliderPack.h"
#include "ui/data/SliderPackData.h"

namespace runa
{

using ScriptSliderPackType = ScriptingApi::Content::ScriptSliderPack;

ScriptCreatedComponentWrappers::SliderPackWrapper::SliderPackWrapper(ScriptContentComponent* content, int i)
    : ComplexDataWrapper(content, i)
{
    auto* sp = dynamic_cast<ScriptSliderPackType*>(getScriptComponent());
    auto* editor = new SliderPack(sp != nullptr ? sp->getSliderPackData() : nullptr);
    editor->setName(getScriptComponent()->getName().toString());

    watchSource();
    // The base owns the editor from here on. updateWidths() and the property handlers find it
    // through getEditor(), so before this call they would return without doing anything.
    setWidget(editor);
    updateWidths();
    applyAllProperties();

    // a local look was handed over with the properties; the global one only stands in for none
    if (getLocalLookAndFeel() == nullptr)
        if (auto* l = findDataLookAndFeel([](juce::LookAndFeel* laf)
                                          { return dynamic_cast<SliderPack::LookAndFeelMethods*>(laf) != nullptr; }))
            editor->setSpecialLookAndFeel(l, false);

    startTimer(40);
}

// The poll is skipped while a slider is held (an index of 0 or more), so that it can't move that
// slider under the mouse.
void ScriptCreatedComponentWrappers::SliderPackWrapper::timerCallback()
{
    auto* editor = getEditor();
    auto* sp = dynamic_cast<ScriptSliderPackType*>(getScriptComponent());

    // readers never make the writing audio thread wait: it only tries its lock
    if (editor != nullptr && sp != nullptr && !sp->usesOwnData() && editor->getCurrentlyDraggedSliderIndex() < 0)
        editor->setValuesFromData();
}

SliderPack* ScriptCreatedComponentWrappers::SliderPackWrapper::getEditor() const
{
    return dynamic_cast<SliderPack*>(getComponent());
}

void ScriptCreatedComponentWrappers::SliderPackWrapper::updateWidths()
{
    auto* editor = getEditor();
    auto* sp = dynamic_cast<ScriptSliderPackType*>(getScriptComponent());

    if (editor == nullptr || sp == nullptr)
        return;

    // An empty width array is handed on as an empty list rather than skipped, so widths set
    // earlier are not silently kept here.
    juce::Array<double> boundaries;

    for (const auto& w : sp->getWidthArray())
        boundaries.add(static_cast<double>(w));

    editor->setSliderWidths(boundaries);
}

void ScriptCreatedComponentWrappers::SliderPackWrapper::updateColours()
{
    auto* editor = getEditor();
    auto* sc = getScriptComponent();

    if (editor == nullptr || sc == nullptr)
        return;

    // Reads the component, not the changed value, so a single colour change and a full refresh can
    // share this method.
    const auto colour = [sc](int index)
    { return juce::Colour(ScriptConversions::colourFromVar(sc->getPropertyValueAt(index))); };

    // the pack hands these to every slider
    editor->setColour(juce::Slider::thumbColourId, colour(ScriptComponent::itemColour));
    editor->setColour(juce::Slider::textBoxOutlineColourId, colour(ScriptComponent::itemColour2));
    editor->setColour(juce::Slider::backgroundColourId, colour(ScriptComponent::bgColour));
    editor->setColour(juce::Slider::trackColourId, colour(ScriptComponent::textColour));
    editor->repaint();
}

// Writes min, max and step size together, and only into the pack's own data; data of another owner
// keeps the range it has. The data comes first, then the sliders' ranges, then the values, so that
// the values are read back under the new range.
void ScriptCreatedComponentWrappers::SliderPackWrapper::updateRange()
{
    auto* editor = getEditor();
    auto* sp = dynamic_cast<ScriptSliderPackType*>(getScriptComponent());

    if (editor == nullptr || sp == nullptr || !sp->usesOwnData())
        return;

    if (auto* d = sp->getSliderPackData())
    {
        d->setRange(static_cast<double>(sp->getPropertyValueAt(ScriptComponent::min)),
                    static_cast<double>(sp->getPropertyValueAt(ScriptComponent::max)),
                    static_cast<double>(sp->getPropertyValueAt(ScriptSliderPackType::stepSize)));
        editor->updateSliderRanges();
        editor->setValuesFromData();
    }
}

void ScriptCreatedComponentWrappers::SliderPackWrapper::refreshWidget(int i, const juce::var& v)
{
    ScriptCreatedComponentWrapper::refreshWidget(i, v);

    // A property that concerns the data connection ends here and never reaches the switch.
    if (handleComplexDataPropertyChange(i))
        return;

    auto* editor = getEditor();

    if (editor == nullptr)
        return;

    switch (i)
    {
    case ScriptComponent::min:
    case ScriptComponent::max:
    case ScriptSliderPackType::stepSize:
        updateRange();
        break;
    case ScriptComponent::tooltip:
        editor->setTooltip(v.toString());
        break;
    case ScriptComponent::bgColour:
    case ScriptComponent::itemColour:
    case ScriptComponent::itemColour2:
    case ScriptComponent::textColour:
        updateColours();
        break;
    case ScriptSliderPackType::flashActive:
        editor->setFlashActive(static_cast<bool>(v));
        break;
    case ScriptSliderPackType::showValueOverlay:
        editor->setShowValueOverlay(static_cast<bool>(v));
        break;
    case ScriptSliderPackType::mouseUpCallback:
        editor->setCallbackOnMouseUp(static_cast<bool>(v));
        break;
    case ScriptSliderPackType::stepSequencerMode:
        editor->setStepSequencerMode(static_cast<bool>(v));
        break;
    default:
        break;
    }
}

void ScriptCreatedComponentWrappers::SliderPackWrapper::refreshWidgetValue(const juce::var&)
{
    updateWidths();

    // The editor's bounds have not changed, so JUCE would not call resized() by itself; the direct
    // call lays the sliders out with the new widths.
    if (auto* editor = getEditor())
        editor->resized();
}

} // namespace runa
