#pragma once

#include "ui/laf/RunaShapeButton.h"
#include "weavenet/node/DynamicBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

class NodeBase;
class Parameter;

/** The first parameter below the root (the root included) whose run-time
    target is the given one; null when there is none. */
Parameter* findParameterForTarget(NodeBase* root, const parameter::dynamic_base* target);

/** The run-time targets of p's counterparts in every clone of the nearest
    enclosing clone container, in clone order. A parameter outside clones
    gives none; so does one in any clone but the first, which also records
    a clone-mismatch error for its node. */
juce::Array<parameter::dynamic_base::Ptr> getCloneTargets(Parameter* p);

/** The three buttons beside a clone container: replace the clones by a new
    number of copies of the first one, show or hide them, delete all but the
    first. */
class CloneOptionComponent : public juce::Component, public runa::PathFactory, public juce::Button::Listener
{
public:
    /** The largest number of clones the duplicate button makes. */
    static constexpr int maxClones = 128;
    static constexpr int Width = 24;

    explicit CloneOptionComponent(NodeBase* cloneContainer);

    juce::Path createPath(const juce::String& name) override;
    void buttonClicked(juce::Button* b) override;
    void resized() override;

    /** The number of clones an answer to the prompt asks for: 1 to 128. */
    static int parseCloneCount(const juce::String& answer);

    runa::RunaShapeButton duplicateButton, hideButton, deleteButton;

private:
    void deleteAllButFirst();
    void duplicateFirst(int numClones);

    juce::WeakReference<NodeBase> node;
};

} // namespace weavenet
