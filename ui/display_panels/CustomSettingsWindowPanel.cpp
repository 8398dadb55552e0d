#include "ui/display_panels/CustomSettingsWindowPanel.h"

#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/frontend/CustomSettingsWindow.h"

namespace runa
{

namespace
{

juce::var defaultScaleFactors()
{
    return juce::Array<juce::var>{0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
}

// the order the keys are written in
constexpr int settingsWriteOrder[] = {CustomSettingsWindowPanel::Driver,
                                      CustomSettingsWindowPanel::Device,
                                      CustomSettingsWindowPanel::Output,
                                      CustomSettingsWindowPanel::BufferSize,
                                      CustomSettingsWindowPanel::SampleRate,
                                      CustomSettingsWindowPanel::GlobalBPM,
                                      CustomSettingsWindowPanel::StreamingMode,
                                      CustomSettingsWindowPanel::ScaleFactor,
                                      CustomSettingsWindowPanel::VoiceAmountMultiplier,
                                      CustomSettingsWindowPanel::ClearMidiCC,
                                      CustomSettingsWindowPanel::SampleLocation,
                                      CustomSettingsWindowPanel::DebugMode,
                                      CustomSettingsWindowPanel::UseOpenGL,
                                      CustomSettingsWindowPanel::ScaleFactorList};

} // namespace

CustomSettingsWindowPanel::CustomSettingsWindowPanel(FloatingTile* parent) : FloatingTileContent(parent)
{
    setStyleColour(bgColour, juce::Colour(0xff000000));
    setStyleColour(textColour, juce::Colour(0xffffffff));

    addAndMakeVisible(viewport);

    auto* mc = getMainController();

    // the window works on a controller's settings: without one there is none
    if (mc == nullptr)
        return;

    auto* root = parent != nullptr ? parent->getRootFloatingTile() : nullptr;
    window = std::make_unique<CustomSettingsWindow>(mc, root == nullptr || root->getSettingsFlag());
    viewport.setViewedComponent(window.get(), false);
    viewport.setScrollBarsShown(true, false, true, false);

    if (mc->getCurrentScriptLookAndFeel() != nullptr)
    {
        laf.reset(createAlertWindowLookAndFeel(mc));
        viewport.setLookAndFeel(laf.get());
    }

    window->setFont(getCurrentBoldFont(14.0f));
}

CustomSettingsWindowPanel::~CustomSettingsWindowPanel()
{
    viewport.setViewedComponent(nullptr, false);
    window.reset();
    viewport.setLookAndFeel(nullptr);
}

juce::var CustomSettingsWindowPanel::toDynamicObject() const
{
    auto object = FloatingTileContent::toDynamicObject();

    // every key is written, defaults too
    for (const auto index : settingsWriteOrder)
    {
        if (window == nullptr)
            storePropertyInObject(object, index, getDefaultProperty(index), {});
        else if (index == ScaleFactorList)
            storePropertyInObject(object, index, window->scaleFactorList, {});
        else
            storePropertyInObject(object, index, (bool)window->properties[(size_t)index], {});
    }

    return object;
}

void CustomSettingsWindowPanel::fromDynamicObject(const juce::var& data)
{
    FloatingTileContent::fromDynamicObject(data);

    if (window == nullptr)
        return;

    for (int i = Driver; i <= DebugMode; ++i)
        window->properties[(size_t)i] = (bool)getPropertyWithDefault(data, i);

    window->refreshSize();
    window->setColour(CustomSettingsWindow::textColour, getStyleColour(textColour));
    window->setColour(CustomSettingsWindow::backgroundColour, getStyleColour(bgColour));
    window->setFont(getFont());

    const auto factors = getPropertyWithDefault(data, ScaleFactorList);

    if (auto* list = factors.getArray())
    {
        window->scaleFactorList.clear();

        for (const auto& f : *list)
            window->scaleFactorList.add(f);

        window->fillScaleFactorSelector();
    }

    window->resized();
    window->repaint();
}

juce::var CustomSettingsWindowPanel::getDefaultProperty(int index) const
{
    if (index < numBaseProperties)
        return FloatingTileContent::getDefaultProperty(index);

    if (index < ScaleFactorList)
        return true;

    return index == ScaleFactorList ? defaultScaleFactors() : juce::var();
}

juce::Identifier CustomSettingsWindowPanel::getDefaultablePropertyId(int index) const
{
    if (index < numBaseProperties)
        return FloatingTileContent::getDefaultablePropertyId(index);

    static const char* const keys[] = {
        "Driver",      "Device",         "Output",    "BufferSize",     "SampleRate",
        "GlobalBPM",   "ScaleFactor",    "UseOpenGL", "StreamingMode",  "VoiceAmountMultiplier",
        "ClearMidiCC", "SampleLocation", "DebugMode", "ScaleFactorList"};

    if (index < numSettingsProperties)
        return keys[index - numBaseProperties];

    return {};
}

void CustomSettingsWindowPanel::resized()
{
    viewport.setBounds(getLocalBounds().reduced(5));

    if (window == nullptr)
        return;

    const auto scrollBar = viewport.isVerticalScrollBarShown() ? viewport.getScrollBarThickness() : 0;
    window->setSize(juce::jmax(0, getParentContentBounds().getWidth() - scrollBar - 5), window->getHeight());
}

} // namespace runa
