/*
 * Answers questions about modules in a tree: where their documentation is, which of them match an
 * ID or a kind, what their parameters are called and which ID or script reference a module gets.
 * The functions keep no state apart from a few constant strings and identifiers. Searches start at
 * a given root, or at the main synth chain when one can be reached through the module's
 * controller. Several answers come from dynamic_cast tests in a fixed order, where the first match
 * decides.
 */
#include "modules/doc/ProcessorHelpers.h"

#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Chain.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/data/ProcessorWithExternalData.h"
#include "modules/effects/EffectProcessor.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/midi/MidiProcessor.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/modulators/EnvelopeModulator.h"
#include "modules/modulators/Modulator.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/modulators/TimeVariantModulator.h"
#include "modules/modulators/VoiceStartModulator.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "modules/synth/ModulatorSynthGroup.h"
#include "ui/data/TableEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

namespace processor_helpers_cpp
{

const juce::String& documentationRoot()
{
    static const juce::String root("/runa-modules/");
    return root;
}

// The link slug of a name: web addresses stay as they are; otherwise lower
// case, blanks become "-", the characters of "()[]" and "():,;?" and leading
// digits and blanks removed.
juce::String makeDocumentationSlug(const juce::String& text)
{
    if (text.startsWith("http"))
        return text;

    auto s = text.replaceCharacter('\\', '/');

    // "01 My Module (v2).md" loses "01 " here, the brackets and ".md" below, and ends as
    // "my-module-v2".
    while (s.isNotEmpty() && juce::String("01234567890 ").containsChar(s[0]))
        s = s.substring(1);

    s = s.removeCharacters("()[]").removeCharacters("():,;?");

    if (s.endsWithChar('/'))
        s = s.dropLastCharacters(1);

    return s.replace(".md", "").replaceCharacter(' ', '-').toLowerCase();
}

Processor* getRootOf(Processor* p)
{
    // p must not be null; the callers check that. Without a controller or main chain the module
    // itself is the root, so a search covers only its own subtree.
    if (auto* mc = p->getMainController())
        if (auto* root = mc->getMainSynthChain())
            return root;

    return p;
}

bool isPlainChain(const Processor* p)
{
    // Synths that are also chains count as modules of their own, so only pure containers match.
    return dynamic_cast<const Chain*>(p) != nullptr && dynamic_cast<const ModulatorSynth*>(p) == nullptr;
}

const juce::Identifier& intensityId()
{
    static const juce::Identifier id("Intensity");
    return id;
}

const juce::Identifier& bypassId()
{
    static const juce::Identifier id("Bypass");
    return id;
}

const juce::Identifier& enabledId()
{
    static const juce::Identifier id("Enabled");
    return id;
}

// The trailing number's decimal text, as juce's getTrailingIntValue() reads
// it; a number too long for an int keeps its digits.
juce::String trailingNumberText(const juce::String& name)
{
    int start = name.length();

    while (start > 0 && juce::CharacterFunctions::isDigit(name[start - 1]))
        --start;

    const int numDigits = name.length() - start;

    // Matches the value 0 that getTrailingIntValue() gives for a name without digits.
    if (numDigits == 0)
        return "0";

    // Nine digits fit an int, since 999999999 is below 2147483647; longer runs are handled as
    // text.
    if (numDigits > 9)
    {
        // An integer's text has no leading zeros, so the ten digits of "Osc0000000012" give "12".
        auto digits = name.substring(start).trimCharactersAtStart("0");
        // A minus sign before the digits belongs to the number, so removing it from "Pad-5" leaves
        // "Pad".
        const bool negative = start > 0 && name[start - 1] == '-';
        return (negative ? "-" : "") + digits;
    }

    return juce::String(name.getTrailingIntValue());
}

// Walks the tree depth first, parents before children, and counts the modules with the given stem
// up to and including the target. With "Sine1" and "Sine2" before the target "Sine", the count is
// 3.
void countMatchingIds(Processor* module, Processor* target, const juce::String& stem, int& count, bool& found)
{
    if (module == nullptr || found)
        return;

    if (ProcessorHelpers::removeTrailingNumber(module->getId()) == stem)
        ++count;

    if (module == target)
    {
        // Shared by reference through the recursion, this flag ends the loops of all outer levels,
        // so modules after the target are not counted.
        found = true;
        return;
    }

    for (int i = 0; i < module->getNumChildren() && !found; ++i)
        countMatchingIds(module->getChild(i), target, stem, count, found);
}

// The returned word becomes part of the script call "Synth.get" + kind; null means that there is
// no such call for the module.
const char* getScriptKind(const Processor* p)
{
    if (dynamic_cast<const ModulatorSynth*>(p) != nullptr)
        return "ChildSynth";

    if (dynamic_cast<const Modulator*>(p) != nullptr)
        return "Modulator";

    if (dynamic_cast<const MidiProcessor*>(p) != nullptr)
        return "MidiProcessor";

    if (dynamic_cast<const EffectProcessor*>(p) != nullptr)
        return "Effect";

    return nullptr;
}

} // namespace processor_helpers_cpp

//==============================================================================
juce::String ProcessorHelpers::getDocumentationLink(const Processor* p)
{
    using namespace processor_helpers_cpp;

    if (p == nullptr)
        return {};

    const auto& root = documentationRoot();

    // Chains are tested before single modules, so a chain that would also pass a later test still
    // gets its section page and not a "list/" entry.
    if (dynamic_cast<const ModulatorChain*>(p) != nullptr)
        return root + "modulators/";

    if (dynamic_cast<const EffectProcessorChain*>(p) != nullptr)
        return root + "effects/";

    if (dynamic_cast<const MidiProcessorChain*>(p) != nullptr)
        return root + "midi-processors/";

    const auto type = makeDocumentationSlug(p->getType().toString());

    if (dynamic_cast<const TimeVariantModulator*>(p) != nullptr)
        return root + "modulators/" + "time-variant-modulators/" + "list/" + type;

    if (dynamic_cast<const VoiceStartModulator*>(p) != nullptr)
        return root + "modulators/" + "voice-start-modulators/" + "list/" + type;

    // Time-variant and voice-start modulators have returned by now; the remaining ones are listed
    // as envelopes.
    if (dynamic_cast<const Modulator*>(p) != nullptr)
        return root + "modulators/" + "envelopes/" + "list/" + type;

    if (dynamic_cast<const MidiProcessor*>(p) != nullptr)
        return root + "midi-processors/" + "list/" + type;

    if (dynamic_cast<const EffectProcessor*>(p) != nullptr)
        return root + "effects/" + "list/" + type;

    // Reached when no test matched. A type called "Wave Synth" gives
    // "/runa-modules/sound-generators/list/wave-synth".
    return root + "sound-generators/" + "list/" + type;
}

Processor* ProcessorHelpers::findProcessorById(Processor* root, const juce::String& id)
{
    if (root == nullptr)
        return nullptr;

    // The root is tested first and so wins over a descendant with the same ID; after that the
    // iterator's order decides.
    if (root->getId() == id)
        return root;

    ProcessorIterator<Processor> it(root);

    while (auto* p = it.getNextProcessor())
        if (p->getId() == id)
            return p;

    return nullptr;
}

juce::StringArray ProcessorHelpers::getIdsOfModulesWithData(Processor* root, DataType t)
{
    juce::StringArray ids;
    // The iterator looks for the data mix-in, which is no Processor itself, so the ID has to be
    // read through a second cast.
    ProcessorIterator<ProcessorWithExternalData> it(root);

    while (auto* holder = it.getNextProcessor())
        if (holder->getNumDataObjects(t) > 0)
            if (auto* p = dynamic_cast<Processor*>(holder))
                ids.add(p->getId());

    return ids;
}

juce::StringArray ProcessorHelpers::getModuleIdOptions(Processor* p)
{
    juce::StringArray options;
    // The blank entry comes first and is the whole answer for a null module.
    options.add(" ");

    if (p == nullptr)
        return options;

    // Starts at the root of the tree, so modules outside p's own subtree are offered as well; p
    // itself and pure chains are skipped.
    ProcessorIterator<Processor> it(processor_helpers_cpp::getRootOf(p));

    while (auto* m = it.getNextProcessor())
        if (m != p && !processor_helpers_cpp::isPlainChain(m))
            options.add(m->getId());

    return options;
}

juce::Array<juce::WeakReference<Processor>> ProcessorHelpers::getEnvelopeModulators(Processor* root)
{
    ProcessorIterator<EnvelopeModulator> it(root);
    // The entries are weak references and turn null when a module is deleted, so test each one
    // before use.
    return it.getLivingProcessors();
}

juce::Array<juce::WeakReference<Processor>> ProcessorHelpers::getGlobalModulators(Processor* p)
{
    static const juce::Identifier containerType("GlobalModulatorContainer");

    juce::Array<juce::WeakReference<Processor>> result;

    if (p == nullptr)
        return result;

    ProcessorIterator<Processor> it(processor_helpers_cpp::getRootOf(p));

    while (auto* m = it.getNextProcessor())
    {
        if (m->getType() != containerType)
            continue;

        // The modulators are the direct members of the container's gain chain. A missing child
        // makes the cast null, and the result stays empty.
        if (auto* gainChain = dynamic_cast<Chain*>(m->getChild(ModulatorSynth::GainChain)))
        {
            auto* handler = gainChain->getHandler();

            for (int i = 0; i < handler->getNumProcessors(); ++i)
                if (auto* mod = handler->getProcessor(i))
                    result.add(mod);
        }

        // The search ends at the first container, even when it contributed nothing.
        break;
    }

    return result;
}

bool ProcessorHelpers::isNotPlainChain(const Processor* p)
{
    // A null pointer fails this cast too and therefore returns true.
    if (dynamic_cast<const Chain*>(p) == nullptr)
        return true;

    return dynamic_cast<const ModulatorSynthChain*>(p) != nullptr ||
           dynamic_cast<const ModulatorSynthGroup*>(p) != nullptr;
}

juce::StringArray ProcessorHelpers::getAutomatableParameterNames(const Processor* p)
{
    using namespace processor_helpers_cpp;

    juce::StringArray names;
    // These two names are offered even for a null module; "Intensity" is added for modulators
    // alone.
    names.add(bypassId().toString());
    names.add(enabledId().toString());

    if (p == nullptr)
        return names;

    if (dynamic_cast<const Modulator*>(p) != nullptr)
        names.add(intensityId().toString());

    for (int i = 0; i < p->getNumAttributes(); ++i)
        names.add(p->getParameterId(i).toString());

    return names;
}

int ProcessorHelpers::getParameterIndexForName(const Processor* p, const juce::Identifier& name)
{
    using namespace processor_helpers_cpp;

    if (p == nullptr)
        return -1;

    // The values -2, -3 and -4 mark settings that are not attributes, while -1 means not found, so
    // a caller must tell them apart before using the result as an attribute index. Because these
    // tests come first, they win over an attribute of the same name.
    if (name == intensityId())
        return -2;

    if (name == bypassId())
        return -3;

    if (name == enabledId())
        return -4;

    for (int i = 0; i < p->getNumAttributes(); ++i)
        if (p->getParameterId(i) == name)
            return i;

    return -1;
}

juce::String ProcessorHelpers::getParameterDisplayName(const Processor* p, int index)
{
    if (p == nullptr)
        return {};

    // The interface module may have its own name for a plugin parameter; an empty one falls
    // through to the parameter identifier.
    if (auto* f = dynamic_cast<const MainController::UserPresetHandler::FrontInterfaceContent*>(p))
        if (const auto name = f->getPluginParameterName(index); name.isNotEmpty())
            return name;

    return p->getParameterId(index).toString();
}

juce::String ProcessorHelpers::removeTrailingNumber(const juce::String& name)
{
    // For "Sine12" the number is "12", found at position 4, which leaves "Sine". For "Sine" the
    // text "0" is not found and the name stays whole.
    const auto number = processor_helpers_cpp::trailingNumberText(name);
    const int cut = name.lastIndexOf(number);
    return cut >= 0 ? name.substring(0, cut) : name;
}

juce::String ProcessorHelpers::createUniqueProcessorId(Processor* p, const juce::String& name)
{
    if (p == nullptr)
        return name;

    auto* mc = p->getMainController();
    auto* mainChain = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    // The main chain keeps its ID, whatever name is asked for.
    if (p == mainChain)
        return p->getId();

    // Without a main chain p is its own root, so the count below ends at p at once.
    auto* root = mainChain != nullptr ? static_cast<Processor*>(mainChain) : p;

    // Dropping the old number first keeps numbers from piling up: "Sine2" is renumbered from
    // "Sine" and does not become "Sine21".
    const auto stem = removeTrailingNumber(name.isEmpty() ? p->getId() : name);

    int count = 0;
    bool found = false;
    // If p is not in the tree yet, the walk visits all of it and the count is the number of
    // modules with this stem.
    processor_helpers_cpp::countMatchingIds(root, p, stem, count, found);

    // The count alone can hit an ID that a later module already has (a
    // "Sine3" before a "Sine"): the number then goes up until it is free.
    // Like the count, this walk takes no lock (message thread).
    juce::StringArray takenIds;
    ProcessorIterator<Processor> it(root, false);

    // The module's own ID is left out, so it can keep its number when that is the result.
    while (auto* m = it.getNextProcessor())
        if (m != p)
            takenIds.add(m->getId());

    // With a count of 2 and "Sine2" and "Sine3" taken, the result is "Sine4". The loop ends
    // because the list of taken IDs is finite.
    while (takenIds.contains(stem + juce::String(count)))
        ++count;

    return stem + juce::String(count);
}

juce::String ProcessorHelpers::getScriptReference(const Processor* p, bool copyToClipboard)
{
    if (p == nullptr)
        return {};

    // A module without a script kind gives an empty text and leaves the clipboard as it was.
    if (auto* kind = processor_helpers_cpp::getScriptKind(p))
        return getScriptReference(p, juce::String(kind), copyToClipboard);

    return {};
}

juce::String ProcessorHelpers::getScriptReference(const Processor* p, const juce::String& kind, bool copyToClipboard)
{
    if (p == nullptr)
        return {};

    const auto& id = p->getId();
    // Only the variable name is stripped; the quoted ID stays exact, since the script looks the
    // module up by it. A synth "Sine (1)" gives: const var Sine1 = Synth.getChildSynth("Sine
    // (1)");
    const auto variableName = id.removeCharacters(" \n\r\t\"'!$%&/()");

    const auto text = "const var " + variableName + " = Synth.get" + kind + "(\"" + id + "\");";

    if (copyToClipboard)
    {
        juce::SystemClipboard::copyTextToClipboard(text);

        // the notice is composed but not shown
        const auto notice = "'" + text + "' was copied to Clipboard";
        juce::ignoreUnused(notice);
    }

    return text;
}

void ProcessorHelpers::connectTableEditor(TableEditor& editor, Processor* p, int index)
{
    // A null module or one without external data leaves the editor's table unchanged. On a holder
    // that creates tables on request, getTable() adds the missing one.
    if (auto* holder = dynamic_cast<kolt::ExternalDataHolder*>(p))
        editor.attachTable(holder->getTable(index));
}

} // namespace runa
