#pragma once

#include "weavenet/hosting/ParameterRange.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/nodes/control/MultiParameter.h"

namespace weavenet
{
namespace control
{

/** The multiply-add nodes' editor and modulation drag source: the input,
    value x multiply, the output and the added span as concentric arcs around
    the drag handle, labelled with the range of the node's "Value". */
template <class T>
class pma_editor : public ModulationSourceBaseComponent
{
public:
    using ObjectType = pimpl::combined_parameter_base<T>;
    static constexpr int Width = 300;
    static constexpr int Height = 120;

    /** The normalised positions the arcs run to: p = value x multiply,
        q = the output, v = the input value. */
    struct Positions
    {
        double p = 0.0, q = 0.0, v = 0.0;
    };

    pma_editor(ObjectType* o, runa::PooledUIUpdater* u);

    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    void timerCallback() override { repaint(); }
    void paint(juce::Graphics& g) override;
    void resized() override;

    /** An arc between two normalised positions over the span from -2.5 to
        2.5 radians of the square; empty when they are equal. */
    static juce::Path createArc(juce::Rectangle<float> square, double p, double q);

    static Positions getPositions(const T& data, const runa::ParameterRange& r);

    /** Range start, middle value and range end, with at least one decimal. */
    static juce::StringArray getLabels(const runa::ParameterRange& r);

    /** The range of the node's "Value" parameter, else the logic object's. */
    runa::ParameterRange getDisplayRange() const;

    const juce::Path& getHandlePath() const noexcept { return handle; }

private:
    juce::Colour getRingColour() const;

    juce::WeakReference<ObjectType> object;
    juce::Path handle;
};

} // namespace control
} // namespace weavenet
