#pragma once

#include "weavenet/node/ComboBoxWithModeProperty.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

class NodeBase;

/** The block-size selector of a variable fixed-block container, bound to its
    "BlockSize" property. */
class FixBlockXComponent : public juce::Component
{
public:
    static constexpr int Width = 148;

    explicit FixBlockXComponent(NodeBase* container);

    /** The selector, 128 by 32, centred. */
    void resized() override;

    ComboBoxWithModeProperty selector;
};

} // namespace weavenet
