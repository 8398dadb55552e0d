#pragma once

#include "weavenet/node/DynamicListEditor.h"
#include "weavenet/node/OpaqueNodeDataHolder.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/control/CablePack.h"
#include "weavenet/wrappers/Data.h"

#include <memory>

namespace weavenet
{
namespace control
{

/** The slider bank's editor: its slider pack on top and the connection
    editor of its outputs below. Both refresh themselves; its own timer stops. */
class sliderbank_editor
    : public WeavenetExtraComponent<wrap::data<sliderbank<parameter::dynamic_list>, sliderbank_pack>>
{
public:
    using ObjectType = wrap::data<sliderbank<parameter::dynamic_list>, sliderbank_pack>;
    static constexpr int Width = 256;
    static constexpr int Height = 200;

    sliderbank_editor(ObjectType* o, runa::PooledUIUpdater* u);

    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    data::ui::pimpl::editor_base* getPackEditor() const noexcept { return packEditor.get(); }
    parameter::ui::dynamic_list_editor& getOutputEditor() noexcept { return outputs; }

    void timerCallback() override {}
    void resized() override;

private:
    std::unique_ptr<data::ui::pimpl::editor_base> packEditor;
    parameter::ui::dynamic_list_editor outputs;
};

} // namespace control
} // namespace weavenet
