#pragma once

#include "ui/floating_tiles/PanelWithProcessorConnection.h"
#include "weavenet/hosting/ExternalData.h"

namespace runa
{

/** Shows the standard editor of one data object of a module, chosen by the
    object's position among the module's objects of the panel's kind. */
class ComplexDataEditorPanel : public PanelWithProcessorConnection
{
public:
    using DataType = kolt::ExternalData::DataType;

    ComplexDataEditorPanel(FloatingTile* parent, DataType type);

    void fillModuleIds(juce::StringArray& ids) override;
    void fillIndexNames(juce::StringArray& names) override;
    bool requiresIndex() const override { return true; }
    juce::Component* createContent(int index) override;

    DataType getDataType() const noexcept { return dataType; }

private:
    const DataType dataType;
};

class TableEditorPanel : public ComplexDataEditorPanel
{
public:
    explicit TableEditorPanel(FloatingTile* parent) : ComplexDataEditorPanel(parent, DataType::Table) {}

    static juce::Identifier getPanelId() { return "TableEditor"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
};

class SliderPackPanel : public ComplexDataEditorPanel
{
public:
    explicit SliderPackPanel(FloatingTile* parent) : ComplexDataEditorPanel(parent, DataType::SliderPack) {}

    static juce::Identifier getPanelId() { return "SliderPackEditor"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
};

} // namespace runa
