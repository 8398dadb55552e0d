#pragma once

#include "weavenet/node/ComboBoxWithModeProperty.h"
#include "weavenet/node/OpaqueNodeDataHolder.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/control/FileAnalyser.h"

#include <memory>

namespace weavenet
{
namespace file_analysers
{

/** The file analyser's editor: the mode box above the editor of the node's
    audio file. It needs no refresh: its timer stops at once. */
class dynamic::editor : public WeavenetExtraComponent<dynamic>
{
public:
    static constexpr int Width = 500;
    static constexpr int Height = 128;

    editor(dynamic* d, data::pimpl::dynamic_base* slot, runa::PooledUIUpdater* u);

    /** For the wrapped node: the analyser and the wrapper's audio-file slot. */
    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    ComboBoxWithModeProperty& getModeSelector() noexcept { return modeSelector; }
    data::ui::pimpl::editor_base* getAudioFileEditor() const noexcept { return fileEditor.get(); }

    void timerCallback() override {}
    void resized() override;

private:
    ComboBoxWithModeProperty modeSelector{"Peak", "Mode"};
    std::unique_ptr<data::ui::pimpl::editor_base> fileEditor;
};

} // namespace file_analysers
} // namespace weavenet
