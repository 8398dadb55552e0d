#pragma once

#include "core/valuetree/RecursivePropertyListener.h"
#include "weavenet/node/ComboBoxWithModeProperty.h"
#include "weavenet/node/DynamicListEditor.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/control/Xfader.h"

namespace weavenet
{
namespace faders
{

/** The crossfader's editor: the mode box, the fade curves of its outputs
    with the current input, and the output list with its drag handles. */
class dynamic::editor : public WeavenetExtraComponent<control::xfader<parameter::dynamic_list, dynamic>>
{
public:
    using ObjectType = control::xfader<parameter::dynamic_list, dynamic>;
    static constexpr int Width = 256;
    static constexpr int Height = 184;
    static constexpr int MaxCurves = 8;

    /** The fade curve of every output (at most eight) and a line at the input. */
    class FaderGraph : public juce::Component, public runa::PooledUIUpdater::SimpleTimer
    {
    public:
        FaderGraph(ObjectType* o, runa::PooledUIUpdater* u);

        void setInputValue(double v);
        double getInputValue() const noexcept { return inputValue; }

        void rebuild();
        int getNumCurves() const noexcept { return curves.size(); }
        const juce::Path& getCurve(int i) const { return curves.getReference(i); }

        void timerCallback() override;
        void paint(juce::Graphics& g) override;
        void resized() override;

    private:
        void layoutCurves();

        double inputValue = 0.0;
        juce::Array<juce::Path> curves;
        juce::Array<juce::Path> unitCurves;
        runa::valuetree::RecursivePropertyListener listener;
        juce::WeakReference<ObjectType> object;
        bool listening = false;
    };

    editor(ObjectType* o, runa::PooledUIUpdater* u);

    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    void timerCallback() override;
    void resized() override;

    FaderGraph& getGraph() noexcept { return graph; }
    parameter::ui::dynamic_list_editor& getOutputEditor() noexcept { return outputs; }
    ComboBoxWithModeProperty& getModeSelector() noexcept { return modeSelector; }

private:
    ComboBoxWithModeProperty modeSelector{"Linear", "Mode"};
    parameter::ui::dynamic_list_editor outputs;
    FaderGraph graph;
};

} // namespace faders
} // namespace weavenet
