#include "ui/display_panels/ComplexDataEditorPanel.h"

#include "core/data/ComplexDataUIBase.h"
#include "modules/data/ProcessorWithExternalData.h"
#include "weavenet/hosting/ExternalDataHolder.h"

namespace runa
{

ComplexDataEditorPanel::ComplexDataEditorPanel(FloatingTile* parent, DataType type)
    : PanelWithProcessorConnection(parent), dataType(type)
{
}

void ComplexDataEditorPanel::fillModuleIds(juce::StringArray& ids)
{
    const auto holders =
        collectModules([](Processor* p) { return dynamic_cast<kolt::ExternalDataHolder*>(p) != nullptr; });

    for (auto& p : holders)
        if (auto* holder = dynamic_cast<kolt::ExternalDataHolder*>(p.get()))
            if (holder->getNumDataObjects(dataType) > 0)
                ids.add(p->getId());
}

void ComplexDataEditorPanel::fillIndexNames(juce::StringArray& names)
{
    auto* holder = dynamic_cast<ProcessorWithExternalData*>(getCurrentModule());

    if (holder == nullptr)
        return;

    const auto name = kolt::ExternalData::getDataTypeName(dataType, false).toString();

    for (int k = 1; k <= holder->getNumDataObjects(dataType); ++k)
        names.add(name + juce::String(k));
}

juce::Component* ComplexDataEditorPanel::createContent(int index)
{
    auto* holder = dynamic_cast<ProcessorWithExternalData*>(getCurrentModule());

    if (holder == nullptr || !juce::isPositiveAndBelow(index, holder->getNumDataObjects(dataType)))
        return nullptr;

    std::unique_ptr<ComplexDataUIBase::EditorBase> editor(
        kolt::ExternalData::createEditor(holder->getComplexBaseType(dataType, index)));
    auto* c = dynamic_cast<juce::Component*>(editor.get());

    if (c != nullptr)
        editor.release();

    return c;
}

} // namespace runa
