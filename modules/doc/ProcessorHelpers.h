#pragma once

#include "weavenet/hosting/ExternalData.h"

#include <juce_core/juce_core.h>

namespace runa
{

class Processor;
class TableEditor;

/** Services that work on the module tree as a whole or describe a module to
    people: documentation links, lookups by ID and by data type, option lists
    for script component properties, parameter names, unique IDs and the
    script snippet that addresses a module.

    Lookups build their list under the iterator lock (lock 3) and walk it
    unlocked; createUniqueProcessorId() walks the tree without a lock and runs
    on the message thread.
*/
struct ProcessorHelpers
{
    using DataType = kolt::ExternalData::DataType;

    /** A component that knows the module it shows. */
    struct ObjectWithProcessor
    {
        virtual ~ObjectWithProcessor() = default;
        virtual Processor* getProcessor() = 0;
    };

    /** The URL of the module's documentation page (the link's root is empty):
        the three chain kinds have their folder, every other module its type
        page below the folder of its kind. Empty for null. */
    static juce::String getDocumentationLink(const Processor* p);

    /** root when its ID equals id, else the first living module below it
        with that ID (exact, case-sensitive); null when none. */
    static Processor* findProcessorById(Processor* root, const juce::String& id);

    /** The IDs of the modules in root's tree (root included) that hold at
        least one data object of the type, in tree order. */
    static juce::StringArray getIdsOfModulesWithData(Processor* root, DataType t);

    /** The options of a script component's "processorId" property: a single
        blank, then the IDs of the tree's modules from the root in tree order,
        without p itself and without chains that are not sound generators. */
    static juce::StringArray getModuleIdOptions(Processor* p);

    /** The envelope modulators of root's subtree (root first when it is one),
        in tree order. */
    static juce::Array<juce::WeakReference<Processor>> getEnvelopeModulators(Processor* root);

    /** The modules in the gain modulation chain of the first global modulator
        container of the tree p belongs to; empty when there is none. */
    static juce::Array<juce::WeakReference<Processor>> getGlobalModulators(Processor* p);

    /** False only for a chain that is neither a container sound generator nor
        a synth group. */
    static bool isNotPlainChain(const Processor* p);

    /** "Bypass", "Enabled", "Intensity" (modulators only), then the
        attribute identifiers in index order. */
    static juce::StringArray getAutomatableParameterNames(const Processor* p);

    /** -2 "Intensity", -3 "Bypass", -4 "Enabled", else the first attribute
        index with that identifier; -1 when none or for null. */
    static int getParameterIndexForName(const Processor* p, const juce::Identifier& name);

    /** The attribute identifier's text; empty for null. */
    static juce::String getParameterDisplayName(const Processor* p, int index);

    /** An ID for p from name (p's own ID when name is empty): the name without
        its trailing number, followed by the number of modules up to and
        including p, in depth-first order from the root, whose IDs have the
        same stem, raised while another module of the tree has that ID. The
        root sound generator keeps its ID. */
    static juce::String createUniqueProcessorId(Processor* p, const juce::String& name = {});

    /** "const var <name> = Synth.get<kind>(\"<ID>\");" with the kind of the
        module (ChildSynth, Modulator, MidiProcessor, Effect); empty for any
        other module. copyToClipboard also puts it on the clipboard. */
    static juce::String getScriptReference(const Processor* p, bool copyToClipboard = false);

    /** The same with the kind given. */
    static juce::String getScriptReference(const Processor* p, const juce::String& kind, bool copyToClipboard);

    // A text given as the second argument would silently convert to the flag.
    static juce::String getScriptReference(const Processor* p, const char* kind) = delete;

    /** Makes the editor edit p's table at the index when p holds data
        objects (no table there shows none); otherwise nothing. */
    static void connectTableEditor(TableEditor& editor, Processor* p, int index);

    /** The text a name is reduced to before names are counted: cut at the
        last occurrence of its trailing number's decimal text. */
    static juce::String removeTrailingNumber(const juce::String& name);
};

} // namespace runa
