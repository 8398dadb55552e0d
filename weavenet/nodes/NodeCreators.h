#pragma once

#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/node/OpaqueNodeDataHolder.h"

#include <functional>
#include <vector>

namespace weavenet
{

/** The creators of one node name of a family: the mono creator and, for
    names with a polyphonic registration, the poly creator. A family lists
    them once (e.g. `math::MathCreators`); the node catalogue binds them to
    the names of its table.

    The static helpers are the creator sequences of the built-in nodes: a
    new interpreted node (audio, modulation or cable), create<T>() on its
    opaque node, the object's initialise with the node, the graph
    parameters from the descriptions and the editor, if any. */
struct NodeCreators
{
    using Creator = std::function<NodeBase*(DspNetwork*, juce::ValueTree)>;

    /** Makes the editor of a node object: the object (its mothernode part
        when it has one) plus the editor offset, and the UI updater. */
    using Editor = WrapperNode::ExtraComponentFunction;

    /** The editor offset of a node object; null for offset 0. */
    using EditorOffset = int (*)(void* object);

    juce::String name;
    Creator mono;
    Creator poly;

    /** An audio node hosting T in an InterpretedNode. */
    template <class T>
    static NodeBase* createNode(DspNetwork* n, juce::ValueTree d, Editor editor = {}, EditorOffset offset = nullptr)
    {
        return withEditor(InterpretedNode::create(n, d, fill<T>), std::move(editor), offset);
    }

    /** A modulation source hosting T in an InterpretedModNode. */
    template <class T>
    static NodeBase* createModNode(DspNetwork* n, juce::ValueTree d, Editor editor = {}, EditorOffset offset = nullptr)
    {
        return withEditor(InterpretedModNode::create(n, d, fill<T>), std::move(editor), offset);
    }

    /** A control node hosting T in an InterpretedCableNode; T's
        getParameter() is the output holder. */
    template <class T>
    static NodeBase* createCableNode(DspNetwork* n, juce::ValueTree d, Editor editor = {})
    {
        auto holder = [](void* object) -> parameter::dynamic_base_holder*
        { return &fromHostPointer<T>(object)->getParameter(); };

        return InterpretedCableNode::create(n, d, fill<T>, holder, std::move(editor));
    }

    /** The creator of T as an audio node, as a value. */
    template <class T>
    static Creator node()
    {
        return [](DspNetwork* n, juce::ValueTree d) { return createNode<T>(n, d); };
    }

    /** The editor of the data slot of a `wrap::data` node: the framed slot
        box, pointed at the slot. */
    template <class T>
    static Creator dataNode()
    {
        return [](DspNetwork* n, juce::ValueTree d)
        { return createNode<T>(n, d, slotEditor<typename T::SlotType>, T::getSlotOffset); };
    }

    /** dataNode() for a modulation source. */
    template <class T>
    static Creator dataModNode()
    {
        return [](DspNetwork* n, juce::ValueTree d)
        { return createModNode<T>(n, d, slotEditorWithDragger<typename T::SlotType>, T::getSlotOffset); };
    }

    /** dataNode() whose data editor shows a Display component of its own on
        the slot's ring buffer. */
    template <class T, class Display>
    static Creator displayNode()
    {
        using E = data::ui::pimpl::editorT<typename T::SlotType, runa::SimpleRingBuffer, Display, false>;

        return [](DspNetwork* n, juce::ValueTree d)
        { return createNode<T>(n, d, E::createExtraComponent, T::getSlotOffset); };
    }

    /** An audio node whose editor creator makes no component. */
    template <class T>
    static Creator nodeWithoutEditor()
    {
        return [](DspNetwork* n, juce::ValueTree d)
        {
            return createNode<T>(n, d, [](void*, runa::PooledUIUpdater*) -> juce::Component* { return nullptr; });
        };
    }

    /** The data editor of a slot. */
    template <class Slot>
    static juce::Component* slotEditor(void* slot, runa::PooledUIUpdater* u)
    {
        return data::ui::pimpl::editor_base::create(u, static_cast<Slot*>(slot), false);
    }

    /** The data editor of a modulation source's slot, with the drag strip. */
    template <class Slot>
    static juce::Component* slotEditorWithDragger(void* slot, runa::PooledUIUpdater* u)
    {
        return data::ui::pimpl::editor_base::create(u, static_cast<Slot*>(slot), true);
    }

    /** The object a host hands the callbacks of T: the opaque node's
        mothernode pointer when T has that base, else the object itself. */
    template <class T>
    static T* fromHostPointer(void* p) noexcept
    {
        if constexpr (NodeTraits<T>::isMothernode)
            return static_cast<T*>(static_cast<mothernode*>(p));
        else
            return static_cast<T*>(p);
    }

private:
    template <class T>
    static void fill(OpaqueNode* o)
    {
        o->create<T>();
    }

    static NodeBase* withEditor(NodeBase* n, Editor editor, EditorOffset offset)
    {
        auto* w = dynamic_cast<WrapperNode*>(n);

        if (w != nullptr && editor)
        {
            auto* object = w->getEditorObjectPtr();
            w->setExtraComponentFunction(offset != nullptr && object != nullptr ? offset(object) : 0,
                                         std::move(editor));
        }

        return n;
    }
};

} // namespace weavenet
