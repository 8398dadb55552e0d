/*
 * Builds the list of control nodes, each entry tying an id to the functions that make the node.
 * The helper templates return closures that run later, when a node is created from its value tree
 * or its editor is opened. Which helper fits depends on the node's shape: cable for one output,
 * mod for a modulation node, listCable for a list of outputs or none, dataCable for a node wrapped
 * with a data slot. An entry carries a mono creator and a polyphonic one, which stays empty where
 * no 256-voice version is given.
 */
#include "weavenet/nodes/control/ControlCreators.h"

#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/nodes/control/BipolarEditor.h"
#include "weavenet/nodes/control/BlendEditor.h"
#include "weavenet/nodes/control/CablePack.h"
#include "weavenet/nodes/control/ClockBase.h"
#include "weavenet/nodes/control/CloneCable.h"
#include "weavenet/nodes/control/CloneCableEditor.h"
#include "weavenet/nodes/control/Converter.h"
#include "weavenet/nodes/control/ConverterEditor.h"
#include "weavenet/nodes/control/FaderEditor.h"
#include "weavenet/nodes/control/FileAnalyser.h"
#include "weavenet/nodes/control/FileAnalyserEditor.h"
#include "weavenet/nodes/control/Forwarder.h"
#include "weavenet/nodes/control/InputToggle.h"
#include "weavenet/nodes/control/InputToggleEditor.h"
#include "weavenet/nodes/control/IntensityEditor.h"
#include "weavenet/nodes/control/LogicOpEditor.h"
#include "weavenet/nodes/control/MidiCc.h"
#include "weavenet/nodes/control/MidiCcEditor.h"
#include "weavenet/nodes/control/MidiLogicEditor.h"
#include "weavenet/nodes/control/MinmaxEditor.h"
#include "weavenet/nodes/control/MultiParameter.h"
#include "weavenet/nodes/control/PackWriter.h"
#include "weavenet/nodes/control/PmaEditor.h"
#include "weavenet/nodes/control/ResetterEditor.h"
#include "weavenet/nodes/control/SliderbankEditor.h"
#include "weavenet/nodes/control/SmoothedParameter.h"
#include "weavenet/nodes/control/SmootherEditor.h"
#include "weavenet/nodes/control/TempoDisplay.h"
#include "weavenet/nodes/control/Timer.h"
#include "weavenet/nodes/control/TransportDisplay.h"
#include "weavenet/nodes/control/Xfader.h"
#include "weavenet/nodes/control/XyEditor.h"
#include "weavenet/wrappers/Data.h"

namespace weavenet
{
namespace control
{

namespace control_creators_cpp
{

using Holder = parameter::dynamic_base_holder;
using C = NodeCreators;

/** The modulation drag source alone, at its size on screen. */
C::Editor dragSource(int w = 256, int h = 28)
{
    // The size is captured by value, since the closure can run after this function has returned.
    return [w, h](void*, runa::PooledUIUpdater* u) -> juce::Component*
    {
        auto* c = new ModulationSourceBaseComponent(u);
        c->setSize(w, h);
        return c;
    };
}

// For nodes without an editor: the function exists and can be called, but gives null.
C::Editor noEditor()
{
    return [](void*, runa::PooledUIUpdater*) -> juce::Component* { return nullptr; };
}

template <class T>
C::Creator cable(C::Editor editor = dragSource())
{
    return [editor](DspNetwork* n, juce::ValueTree d) { return C::createCableNode<T>(n, d, editor); };
}

template <class T>
C::Creator mod(C::Editor editor)
{
    return [editor](DspNetwork* n, juce::ValueTree d) { return C::createModNode<T>(n, d, editor); };
}

/** A cable node without a single output (a list of outputs, or none). */
template <class T>
C::Creator listCable(C::Editor editor)
{
    return [editor](DspNetwork* n, juce::ValueTree d)
    {
        // The empty braces stand for the output accessor: without a single holder there is none to
        // point at. The lambda creates T inside the opaque node.
        return InterpretedCableNode::create(
            n, d, [](OpaqueNode* o) { o->create<T>(); }, {}, editor);
    };
}

/** A data node W (`wrap::data`) as a cable node: the output of its node,
    if it has one, and the editor at the slot or at the node object. */
template <class W, bool HasOutput, bool EditsSlot>
C::Creator dataCable(C::Editor editor)
{
    return [editor](DspNetwork* n, juce::ValueTree d) -> NodeBase*
    {
        // Stays empty for a node without output; the lambda below is compiled for HasOutput alone,
        // so the wrapped node needs getParameter() only then.
        InterpretedCableNode::HolderAccessor holder;

        if constexpr (HasOutput)
            holder = [](void* object) -> parameter::dynamic_base_holder*
            { return &static_cast<W*>(object)->obj.getParameter(); };

        // Created without an editor at first, because the slot's offset is worked out from the
        // finished object.
        auto* node = InterpretedCableNode::create(
            n, d, [](OpaqueNode* o) { o->create<W>(); }, holder);

        // The offset moves the pointer the editor receives from the node object to its data slot;
        // 0 leaves it at the object. A node that is no WrapperNode, or has no object, is returned
        // without this editor.
        if (auto* w = dynamic_cast<WrapperNode*>(node))
            if (auto* object = w->getEditorObjectPtr())
                w->setExtraComponentFunction(EditsSlot ? W::getSlotOffset(object) : 0, editor);

        return node;
    };
}

template <class Slot>
C::Editor slotEditor()
{
    return C::slotEditor<Slot>;
}

template <int N>
NodeCreators packWriter()
{
    using W = wrap::data<pack_writer<N>, data::dynamic::sliderpack>;
    // N = 3 gives the id "pack3_writer". The writer has no output, hence false, and its editor
    // shows the slider pack slot.
    return {
        "pack" + juce::String(N) + "_writer", dataCable<W, false, true>(slotEditor<data::dynamic::sliderpack>()), {}};
}

/** The editor of a node object T that shows the member its accessor gives. */
template <class T, class E, class Member>
C::Editor memberEditor(Member* (*accessor)(T*))
{
    // The accessor is a plain function pointer, so the closure can keep a copy; it is called each
    // time an editor is built, on the object the host pointer leads to.
    return [accessor](void* o, runa::PooledUIUpdater* u) -> juce::Component*
    { return new E(accessor(C::fromHostPointer<T>(o)), u); };
}

template <int NV, int Normalised>
using Smoothed = smoothed_parameter_pimpl<NV, smoothers::dynamic<NV>, Normalised>;

template <int NV, int Normalised>
smoothers::dynamic_base* smootherOf(Smoothed<NV, Normalised>* o)
{
    return o->getSmootherObject();
}

template <int Normalised>
NodeCreators smoothed(const char* name)
{
    using E = smoothers::dynamic_base::editor;
    // The two creators differ in voice count only, 1 and 256; Normalised is the same for both and
    // comes from the entry in getAll().
    return {name, mod<Smoothed<1, Normalised>>(memberEditor<Smoothed<1, Normalised>, E>(smootherOf<1, Normalised>)),
            mod<Smoothed<256, Normalised>>(memberEditor<Smoothed<256, Normalised>, E>(smootherOf<256, Normalised>))};
}

midi_logic::dynamic* midiLogicOf(midi<midi_logic::dynamic>* o)
{
    // Points into the node itself, so the editor must not use it after the node is gone.
    return &o->mode;
}

template <class L>
NodeCreators multi(int w, int h)
{
    return {L::id, cable<multi_parameter<1, Holder, L>>(dragSource(w, h)),
            cable<multi_parameter<256, Holder, L>>(dragSource(w, h))};
}

/** A combining node with an editor of its own. */
template <class L>
NodeCreators multi(C::Editor editor)
{
    return {L::id, cable<multi_parameter<1, Holder, L>>(editor), cable<multi_parameter<256, Holder, L>>(editor)};
}

// Takes the template itself, not a finished type, so one name such as ppq yields the version for 1
// voice and the one for 256.
template <template <int> class T>
NodeCreators clock(const char* name, C::Editor editor)
{
    return {name, mod<T<1>>(editor), mod<T<256>>(editor)};
}

template <class T>
using Pack = wrap::data<T, data::dynamic::sliderpack>;

using Bank = wrap::data<sliderbank<parameter::dynamic_list>, sliderbank_pack>;
using TableNode = wrap::data<cable_table<Holder>, data::dynamic::table>;
using Analyser = wrap::data<file_analyser<Holder, file_analysers::dynamic>, data::dynamic::audiofile>;

} // namespace control_creators_cpp

// The list is built anew on each call. The two flags of dataCable differ per entry: "clone_pack"
// has an output and edits its slot, "file_analyser" has an output but its editor gets the whole
// node, and "sliderbank" has neither a single output nor a slot editor.
std::vector<NodeCreators> ControlCreators::getAll()
{
    using namespace control_creators_cpp;
    using namespace multilogic;
    // Shared by "pack_resizer", "cable_pack" and "clone_pack", whose slots are all slider packs.
    const auto packEditor = slotEditor<data::dynamic::sliderpack>();

    // Empty braces in third place mark an entry without a polyphonic version. The overloads of
    // multi() are chosen by argument: two numbers give a plain drag source of that size, an editor
    // function gives that editor.
    return {
        multi<bipolar>(bipolar_editor::createExtraComponent),
        multi<blend>(blend_editor::createExtraComponent),
        multi<intensity>(intensity_editor::createExtraComponent),
        multi<pma>(pma_editor<pma>::createExtraComponent),
        multi<pma_unscaled>(pma_editor<pma_unscaled>::createExtraComponent),
        multi<minmax>(minmax_editor::createExtraComponent),
        multi<logic_op>(logic_op_editor::createExtraComponent),
        multi<bang>(256, 28),
        multi<change>(256, 28),
        multi<delay_cable>(256, 28),
        {"pack_resizer", dataCable<Pack<pack_resizer>, false, true>(packEditor), {}},
        packWriter<2>(),
        packWriter<3>(),
        packWriter<4>(),
        packWriter<5>(),
        packWriter<6>(),
        packWriter<7>(),
        packWriter<8>(),
        {"sliderbank", dataCable<Bank, false, false>(sliderbank_editor::createExtraComponent), {}},
        {"cable_pack", dataCable<Pack<cable_pack<Holder>>, true, true>(packEditor), {}},
        {"cable_table", dataCable<TableNode, true, true>(slotEditor<data::dynamic::table>()), {}},
        {"normaliser", cable<normaliser<Holder>>(), {}},
        {"unscaler", cable<unscaler<Holder>>(), {}},
        {"locked_mod", cable<locked_mod<Holder>>(), {}},
        {"locked_mod_unscaled", cable<locked_mod_unscaled<Holder>>(), {}},
        {"random", cable<random<Holder>>(), {}},
        {"input_toggle", cable<input_toggle<Holder>>(input_toggle_editor::createExtraComponent), {}},
        {"converter",
         cable<converter<Holder, conversion_logic::dynamic>>(conversion_logic::dynamic::editor::createExtraComponent),
         {}},
        {"clone_forward", cable<clone_forward<parameter::clone_holder>>(), {}},
        {"clone_cable",
         cable<clone_cable<parameter::clone_holder, duplilogic::dynamic>>(
             duplilogic::dynamic::editor::createExtraComponent),
         {}},
        {"clone_pack", dataCable<dynamic_dupli_pack, true, true>(packEditor), {}},
        {"xfader",
         listCable<xfader<parameter::dynamic_list, faders::dynamic>>(faders::dynamic::editor::createExtraComponent),
         {}},
        {"xy", listCable<xy<parameter::dynamic_list>>(xy_editor::createExtraComponent), {}},
        {"resetter", cable<resetter<Holder>>(resetter_editor::createExtraComponent), {}},
        smoothed<1>("smoothed_parameter"),
        smoothed<0>("smoothed_parameter_unscaled"),
        {"midi",
         mod<midi<midi_logic::dynamic>>(
             memberEditor<midi<midi_logic::dynamic>, midi_logic::dynamic::editor>(midiLogicOf)),
         {}},
        {"timer", mod<timer<1, kolt_timer<1>>>(noEditor()), mod<timer<256, kolt_timer<256>>>(noEditor())},
        {"midi_cc", cable<midi_cc<Holder>>(midi_cc_editor::createExtraComponent), {}},
        {"voice_bang", cable<voice_bang<Holder>>(), {}},
        {"file_analyser", dataCable<Analyser, true, false>(file_analysers::dynamic::editor::createExtraComponent), {}},
        clock<tempo_sync>("tempo_sync", TempoDisplay::createExtraComponent),
        clock<transport>("transport", TransportDisplay::createExtraComponent),
        clock<ppq>("ppq", dragSource(128, 32))};
}

} // namespace control
} // namespace weavenet
