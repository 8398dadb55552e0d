#include "scripting/wrappers/AudioWaveformWrapper.h"

#include "scripting/components/ScriptAudioWaveform.h"
#include "scripting/graphics/ScriptConversions.h"
#include "ui/data/MultiChannelAudioBufferDisplay.h"

namespace runa
{

using ScriptAudioWaveformType = ScriptingApi::Content::ScriptAudioWaveform;

ScriptCreatedComponentWrappers::AudioWaveformWrapper::AudioWaveformWrapper(ScriptContentComponent* content, int i)
    : ComplexDataWrapper(content, i)
{
    auto* display = new MultiChannelAudioBufferDisplay();
    display->setName(getScriptComponent()->getName().toString());

    setWidget(display);
    watchSource();
    updateComplexDataConnection();
    applyAllProperties();

    auto* local = getLocalLookAndFeel();

    // the thumbnail has its own look; a style-sheet look replaces it
    if (dynamic_cast<RunaAudioThumbnail::LookAndFeelMethods*>(local) != nullptr)
        display->getThumbnail().setLookAndFeel(local);
}

MultiChannelAudioBufferDisplay* ScriptCreatedComponentWrappers::AudioWaveformWrapper::getDisplay() const
{
    return dynamic_cast<MultiChannelAudioBufferDisplay*>(getComponent());
}

void ScriptCreatedComponentWrappers::AudioWaveformWrapper::updateColours()
{
    auto* display = getDisplay();
    auto* sc = getScriptComponent();

    if (display == nullptr || sc == nullptr)
        return;

    const auto colour = [sc](int index)
    { return juce::Colour(ScriptConversions::colourFromVar(sc->getPropertyValueAt(index))); };

    display->setColour(0, colour(ScriptComponent::bgColour));

    auto& thumbnail = display->getThumbnail();
    thumbnail.setColour(1, colour(ScriptComponent::itemColour));
    thumbnail.setColour(2, colour(ScriptComponent::itemColour2));
    thumbnail.setColour(3, colour(ScriptComponent::textColour));

    display->repaint();
    thumbnail.repaint();
}

void ScriptCreatedComponentWrappers::AudioWaveformWrapper::setRangeDraggable(bool shouldBeDraggable)
{
    if (auto* display = getDisplay())
        if (auto* area = display->getSampleArea(0))
        {
            area->getEdge(true).setInterceptsMouseClicks(shouldBeDraggable, shouldBeDraggable);
            area->getEdge(false).setInterceptsMouseClicks(shouldBeDraggable, shouldBeDraggable);
        }
}

void ScriptCreatedComponentWrappers::AudioWaveformWrapper::refreshWidget(int i, const juce::var& v)
{
    ScriptCreatedComponentWrapper::refreshWidget(i, v);

    auto* display = getDisplay();

    if (display == nullptr)
        return;

    switch (i)
    {
    case ScriptComponent::enabled:
        if (auto* area = display->getSampleArea(0))
            area->setAreaEnabled(static_cast<bool>(v));
        break;
    case ScriptComponent::tooltip:
        display->setTooltip(v.toString());
        break;
    case ScriptComponent::bgColour:
    case ScriptComponent::itemColour:
    case ScriptComponent::itemColour2:
    case ScriptComponent::textColour:
    case ScriptAudioWaveformType::itemColour3:
        updateColours();
        break;
    case ScriptComponent::processorId:
    case ScriptAudioWaveformType::sampleIndex:
        updateComplexDataConnection();
        break;
    case ScriptAudioWaveformType::opaque:
        display->setOpaque(static_cast<bool>(v));
        break;
    case ScriptAudioWaveformType::showLines:
        display->getThumbnail().setDrawHorizontalLines(static_cast<bool>(v));
        break;
    case ScriptAudioWaveformType::showFileName:
        display->setShowFileName(static_cast<bool>(v));
        break;
    case ScriptAudioWaveformType::enableRange:
        setRangeDraggable(static_cast<bool>(v));
        break;
    case ScriptAudioWaveformType::loadWithLeftClick:
        display->loadWithLeftClick = static_cast<bool>(v);
        break;
    default:
        break;
    }
}

} // namespace runa
