/*
 * Carries the state of registered modules into and out of user presets, and reads and writes
 * single modules as files, clipboard text and older tree layouts. Registration captures the parts
 * of a module that presets must not change. Export strips those parts from the saved tree, and
 * restore replaces whatever the preset holds for them with the captured values before the module
 * loads the result. The file and text loaders end in createModuleFromTree(), which hands a module
 * that is in no chain yet to its caller. The remaining functions convert trees and rename modules
 * by ID.
 */
#include "resources/presets/ModuleStateManager.h"

#include "core/platform/Platform.h"
#include "core/valuetree/BinaryTreeReader.h"
#include "frontend/CustomAutomationData.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Chain.h"
#include "modules/core/FactoryType.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/doc/ProcessorHelpers.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "modules/synth/ModulatorSynthGroup.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/support/XmlFileReader.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

// A ValueTree is a handle to a shared node, so passing v by value still removes the property from
// the caller's tree. The path is a real copy, so each child extends its own. Property "Bypassed"
// on an "EditorStates" child of the root is stored under "Processor:EditorStates:Bypassed". The
// key holds types but no index, so siblings of one type share an entry.
void ModuleStateManager::StoredModuleData::collectRemovedProperty(juce::String path, juce::ValueTree v,
                                                                  const juce::Identifier& property)
{
    if (path.isNotEmpty())
        path << ":";

    path << v.getType().toString();

    if (v.hasProperty(property))
    {
        removedProperties.set(juce::Identifier(path + ":" + property.toString()), v.getProperty(property));
        v.removeProperty(property, nullptr);
    }

    for (auto child : v)
        collectRemovedProperty(path, child, property);
}

// Consumes one key part per tree level. For "Processor:EditorStates:Bypassed" the root has three
// parts, drops "Processor" and hands the other two to each child, where only a child of type
// "EditorStates" is changed. The parts are taken by value, so one branch cannot shorten the list
// of another.
void ModuleStateManager::StoredModuleData::applyPropertyPath(juce::ValueTree v, juce::StringArray parts,
                                                             const juce::var& value, bool restore)
{
    // Fewer than two parts name no property anywhere below.
    if (parts.size() < 2 || !v.isValid())
        return;

    if (parts.size() == 2)
    {
        // An Identifier must not be empty, so a key that ends in a colon is ignored here.
        if (v.getType().toString() == parts[0] && parts[1].isNotEmpty())
        {
            const juce::Identifier property(parts[1]);

            if (restore)
                v.setProperty(property, value, nullptr);
            else
                v.removeProperty(property, nullptr);
        }

        return;
    }

    parts.remove(0);

    for (auto child : v)
        applyPropertyPath(child, parts, value, restore);
}

//==============================================================================
namespace module_state_manager_helpers
{

const juce::Identifier& idProcessor()
{
    // Built once on first use, which spares later comparisons the lookup in JUCE's string pool.
    static const juce::Identifier id("Processor");
    return id;
}

// Splits each key back into the parts collectRemovedProperty() joined. With restore false the
// stored values are ignored and only the names matter.
void walkRemovedProperties(const juce::NamedValueSet& properties, juce::ValueTree& v, bool restore)
{
    for (const auto& nv : properties)
    {
        juce::StringArray parts;
        parts.addTokens(nv.name.toString(), ":", "\"");
        ModuleStateManager::StoredModuleData::applyPropertyPath(v, parts, nv.value, restore);
    }
}

Chain* asChain(Processor* p)
{
    return dynamic_cast<Chain*>(p);
}

/** A module of the tree's "Type" named after its "ID", restored from it. */
Processor* createModuleFromTree(const juce::ValueTree& v, Processor* parent)
{
    auto* chain = asChain(parent);

    // Only a chain with a factory can say which module types fit, so any other parent yields null.
    if (chain == nullptr || chain->getFactoryType() == nullptr)
        return nullptr;

    auto* factory = chain->getFactoryType();
    const auto name = v.getProperty("ID", "Unnamed").toString();
    const auto type = v.getProperty("Type").toString();

    // The type comes from a file or the clipboard, so it is checked as an identifier before the
    // factory sees it, and a type the parent chain does not accept is refused.
    if (type.isEmpty() || !juce::Identifier::isValidIdentifier(type) || !factory->isTypeAllowed(type))
        return nullptr;

    const int index = factory->getTypeIndex(type);

    if (index < 0)
        return nullptr;

    // The unique_ptr owns the module until its state is loaded, so an exception during loading
    // does not leak it. After release() the caller owns it and has to insert it in a chain or
    // delete it.
    std::unique_ptr<Processor> p(factory->createProcessor(index, name));

    if (p == nullptr)
        return nullptr;

    p->loadFromValueTree(v);
    return p.release();
}

juce::String readClipboardText()
{
    return juce::SystemClipboard::getTextFromClipboard();
}

} // namespace module_state_manager_helpers

ModuleStateManager::StoredModuleData::StoredModuleData(const juce::var& description, Processor* m) : module(m)
{
    // A plain text description registers the module with nothing held back, so its whole state
    // except the editor states goes into presets.
    if (description.isString())
    {
        id = description.toString();
        return;
    }

    id = description.getProperty("ID", "").toString();

    const auto properties = description.getProperty("RemovedProperties", {});
    const auto children = description.getProperty("RemovedChildElements", {});

    // Without a module there is no state to capture from. The entry then keeps its ID and holds
    // nothing back.
    if ((!properties.isArray() && !children.isArray()) || m == nullptr)
        return;

    // The values are captured now, at registration. Later changes to these parts in the module do
    // not reach the entry, and each restore brings back the values of this moment.
    auto exported = m->saveToValueTree();

    if (properties.isArray())
        for (const auto& name : *properties.getArray())
            if (name.toString().isNotEmpty() && juce::Identifier::isValidIdentifier(name.toString()))
                collectRemovedProperty({}, exported, juce::Identifier(name.toString()));

    // Only direct children of the root are looked up, and the first of each type is taken. A type
    // the module does not have is stored as an invalid tree, which is why removeStoredParts() and
    // restoreStoredParts() test each entry with isValid().
    if (children.isArray())
        for (const auto& type : *children.getArray())
            if (type.toString().isNotEmpty() && juce::Identifier::isValidIdentifier(type.toString()))
                removedChildElements.add(exported.getChildWithName(type.toString()).createCopy());

    // a module's own ID never leaves a preset
    removedProperties.remove("Processor:ID");
}

ModuleStateManager::StoredModuleData::~StoredModuleData()
{
    // Turns weak references to this entry null before its members are destroyed.
    masterReference.clear();
}

Processor* ModuleStateManager::StoredModuleData::getModule() const
{
    return module.get();
}

void ModuleStateManager::StoredModuleData::removeStoredParts(juce::ValueTree& v) const
{
    module_state_manager_helpers::walkRemovedProperties(removedProperties, v, false);

    // The stored copy serves only as a type name here. Each entry removes at most one child, the
    // first of its type, whatever that child contains.
    for (const auto& c : removedChildElements)
    {
        if (!c.isValid())
            continue;

        const auto existing = v.getChildWithName(c.getType());

        if (existing.isValid())
            v.removeChild(existing, nullptr);
    }
}

void ModuleStateManager::StoredModuleData::restoreStoredParts(juce::ValueTree& v) const
{
    // The preset's own version of these parts has to go first. Otherwise a preset that contains a
    // held-back child would end up with two children of that type after the append below.
    removeStoredParts(v);
    module_state_manager_helpers::walkRemovedProperties(removedProperties, v, true);

    // A tree node can have only one parent, so a fresh copy is appended and the stored one remains
    // usable for the next preset.
    for (const auto& c : removedChildElements)
        if (c.isValid())
            v.appendChild(c.createCopy(), nullptr);
}

//==============================================================================
ModuleStateManager::ModuleStateManager(MainController* mc) : ControlledObject(mc) {}

ModuleStateManager::~ModuleStateManager()
{
    modules.clear();
}

void ModuleStateManager::addModule(const juce::var& description, Processor* module)
{
    // The entry is built before the lock is taken, so saving the module's state does not block a
    // thread that is copying the list.
    auto data = juce::ReferenceCountedObjectPtr<StoredModuleData>(new StoredModuleData(description, module));

    if (data->getId().isEmpty())
    {
        modules.clear();
        return;
    }

    const ModuleList::ScopedLockType sl(modules.getLock());

    // Runs backwards because a removal shifts the later entries down. A module registered again
    // moves to the end of the list, which is also the order of export.
    for (int i = modules.size(); --i >= 0;)
        if (modules.getUnchecked(i)->getId() == data->getId())
            modules.remove(i);

    modules.add(data);
}

// The copy holds references, so its entries stay alive even if the list is cleared while an export
// or restore is still walking through them.
ModuleStateManager::ModuleList ModuleStateManager::getModulesCopy() const
{
    const ModuleList::ScopedLockType sl(modules.getLock());
    ModuleList copy;
    copy.addArray(modules);
    return copy;
}

juce::ValueTree ModuleStateManager::exportAsValueTree() const
{
    const auto list = getModulesCopy();

    // With nothing registered the result is an invalid tree. With entries whose modules cannot be
    // found it is a valid "Modules" tree without children.
    if (list.isEmpty())
        return {};

    juce::ValueTree v("Modules");
    auto* root = const_cast<ModuleStateManager*>(this)->getMainController()->getMainSynthChain();

    for (auto* m : list)
    {
        // Looks the module up by ID on each export instead of using the pointer given at
        // registration, so a module that was rebuilt under the same ID is still found.
        auto* p = ProcessorHelpers::findProcessorById(root, m->getId());

        if (p == nullptr)
            continue;

        // The editor states are dropped for each module, whether registered as a removed child or
        // not, so presets carry no interface layout.
        auto state = p->saveToValueTree();
        const auto editorStates = state.getChildWithName("EditorStates");

        if (editorStates.isValid())
            state.removeChild(editorStates, nullptr);

        m->removeStoredParts(state);
        v.appendChild(state, nullptr);
    }

    return v;
}

// Matches each child of v to a registered entry by its "ID". Children without an entry and entries
// without a child leave their modules as they are.
void ModuleStateManager::restoreFromValueTree(const juce::ValueTree& v)
{
    auto* mc = getMainController();
    auto* root = mc->getMainSynthChain();
    bool anyMatched = false;
    const auto list = getModulesCopy();

    for (auto child : v)
    {
        const auto id = child.getProperty("ID").toString();

        for (auto* m : list)
        {
            if (m->getId() != id)
                continue;

            auto* p = ProcessorHelpers::findProcessorById(root, id);

            if (p == nullptr)
                continue;

            // Set before the type is compared, so the automation values below are refreshed even
            // when the only match had a different type and was not loaded.
            anyMatched = true;

            // The held-back parts are merged into a copy, which leaves the caller's preset tree
            // unchanged.
            auto copy = child.createCopy();
            m->restoreStoredParts(copy);

            // An ID may now belong to a module of another type, whose state would not fit, so such
            // a module is left untouched.
            if (copy.getProperty("Type").toString() == p->getType().toString())
            {
                p->loadFromValueTree(copy);
                p->sendChangeMessage(2, dispatch::DispatchType::sendNotificationAsync);
            }

            // addModule() keeps IDs unique in the list, so no second entry could match this child.
            break;
        }
    }

    auto& handler = mc->getUserPresetHandler();

    if (anyMatched && handler.isUsingCustomUserPresetModel())
    {
        // automation shows the values of the restored modules
        for (int i = 0; i < handler.getNumCustomAutomationData(); ++i)
            if (auto d = handler.getCustomAutomationData(i))
                d->updateFromConnection(0);
    }
}

//==============================================================================
juce::File saveModuleStateFile(Processor* module, const juce::String& folderPath)
{
    if (module == nullptr)
        return {};

    // An ID equal to the module's name means it was never given one of its own, and the file name
    // is made from the ID.
    if (module->getId() == module->getName())
    {
        // a cancelled prompt keeps the module's ID and writes nothing
        const auto newId = askForUniqueName(module->getName());

        if (newId.isEmpty())
            return {};

        module->setId(newId);
    }

    const auto folder = Platform::getAbsoluteFile(folderPath);

    if (module->getId().isEmpty() || folder == juce::File())
        return {};

    // createLegalFileName() drops characters that file names cannot hold. An ID "Lead/1" becomes
    // "Lead1", differs from the ID and stops the save.
    const auto fileName = juce::File::createLegalFileName(module->getId());

    // an ID that is no plain file name would write elsewhere
    if (fileName != module->getId())
        return {};

    const auto file = Platform::getChildFile(folder, fileName + ".rip");

    if (file.existsAsFile() &&
        !askYesNoWithIcon("Overwrite File " + file.getFullPathName(), "Do you want to overwrite the Preset?",
                          static_cast<int>(MessageIconType::Question)))
        return {};

    auto v = module->saveToValueTree();
    v.setProperty("BuildVersion", ModuleStateManager::BuildVersion, nullptr);

    // a failed write keeps the old file; a missing folder is not created
    if (!file.getParentDirectory().isDirectory() || !writeValueTreeToFile(v, file.getFullPathName(), false))
        return {};

    return file;
}

Processor* loadModuleFromFile(const juce::File& file, Processor* parent)
{
    // The size is checked before the file is read, so an oversized file never gets loaded into
    // memory.
    if (!file.existsAsFile() || file.getSize() > juce::int64(XmlFileReader::MaxFileSize))
        return nullptr;

    juce::MemoryBlock data;

    if (!file.loadFileAsData(data))
        return nullptr;

    auto v = valuetree::BinaryTreeReader::read(data.getData(), data.getSize());

    if (!v.isValid())
        return nullptr;

    // A root type other than "Processor" marks the older layout, where the tree type is the module
    // type.
    if (v.getType() != module_state_manager_helpers::idProcessor())
        v = convertToModuleFormat(v);

    return module_state_manager_helpers::createModuleFromTree(v, parent);
}

// Both parameters are ignored. The empty File from getModuleStateFileByIndex() fails the
// existsAsFile() test in loadModuleStateByIndex(), which therefore returns null for each index.
juce::PopupMenu createModuleStateMenu(int, Processor*)
{
    return {};
}

juce::File getModuleStateFileByIndex(int, Processor*)
{
    return {};
}

Processor* loadModuleStateByIndex(int index, Processor* parent)
{
    const auto f = getModuleStateFileByIndex(index, parent);
    return f.existsAsFile() ? loadModuleFromFile(f, parent) : nullptr;
}

void copyModuleToClipboard(Processor* module)
{
    if (module == nullptr)
        return;

    // createXml() gives null for an invalid tree, in which case the clipboard keeps its content.
    if (const auto xml = module->saveToValueTree().createXml())
    {
        juce::XmlElement::TextFormat format;
        format.lineWrapLength = 60;
        format.newLineChars = "\n";
        juce::SystemClipboard::copyTextToClipboard(xml->toString(format));
    }
}

// Checks the text without creating a module, so it can be used to find out whether a paste is
// possible. The tag, the type, the ID and the factory's permission must all be right for a
// non-empty result.
juce::String getModuleIdFromXmlText(const juce::String& text, const FactoryType* factory)
{
    if (text.isEmpty() || factory == nullptr)
        return {};

    juce::String error;
    const auto xml = XmlFileReader::parse(text, error);

    if (xml == nullptr || !xml->hasTagName("Processor"))
        return {};

    const auto type = xml->getStringAttribute("Type");
    const auto id = xml->getStringAttribute("ID");

    if (type.isEmpty() || id.isEmpty() || !juce::Identifier::isValidIdentifier(type) || !factory->isTypeAllowed(type))
        return {};

    return id;
}

juce::String getModuleIdFromClipboard(const FactoryType* factory)
{
    return getModuleIdFromXmlText(module_state_manager_helpers::readClipboardText(), factory);
}

Processor* createModuleFromXmlText(const juce::String& text, Processor* parent)
{
    if (text.isEmpty())
        return nullptr;

    juce::String error;
    const auto xml = XmlFileReader::parse(text, error);

    if (xml == nullptr)
        return nullptr;

    const auto v = juce::ValueTree::fromXml(*xml);

    // The tree must report the same ID as the XML attribute it came from. A text without an ID
    // passes, since both sides are empty, and the module is then named "Unnamed".
    if (!v.isValid() || v.getProperty("ID").toString() != xml->getStringAttribute("ID"))
        return nullptr;

    return module_state_manager_helpers::createModuleFromTree(v, parent);
}

Processor* createModuleFromClipboard(Processor* parent)
{
    return createModuleFromXmlText(module_state_manager_helpers::readClipboardText(), parent);
}

// Builds a new tree and leaves oldTree as it is. An old node of type "SineSynth" becomes a
// "Processor" node whose "Type" is "SineSynth", with its other properties kept.
juce::ValueTree convertToModuleFormat(const juce::ValueTree& oldTree)
{
    juce::ValueTree v(module_state_manager_helpers::idProcessor());
    v.copyPropertiesFrom(oldTree, nullptr);
    // Both properties hold XML text in the older layout. They are dropped here and come back
    // further down as child trees parsed from oldTree.
    v.removeProperty("MacroControls", nullptr);
    v.removeProperty("EditorState", nullptr);
    v.setProperty("Type", oldTree.getType().toString(), nullptr);

    if (const auto* block = v.getProperty("Content").getBinaryData())
    {
        // The block lives inside the "Content" property, so it must be read before that property
        // is removed, or the pointer would dangle.
        const auto content = valuetree::BinaryTreeReader::read(block->getData(), block->getSize());
        v.removeProperty("Content", nullptr);

        if (content.isValid())
            v.appendChild(content, nullptr);
    }

    for (const auto* name : {"EditorState", "MacroControls"})
    {
        juce::String error;

        if (const auto xml = XmlFileReader::parse(oldTree.getProperty(name).toString(), error))
            v.appendChild(juce::ValueTree::fromXml(*xml), nullptr);
    }

    // In the older layout the child modules sit directly under their parent. They are converted
    // recursively and gathered in one "ChildProcessors" node, which is added even when it is
    // empty.
    juce::ValueTree children("ChildProcessors");

    for (auto c : oldTree)
        children.appendChild(convertToModuleFormat(c), nullptr);

    v.appendChild(children, nullptr);
    return v;
}

// Works on the caller's tree, since v is a handle to the same node. Pass a copy if the original
// must keep its view properties.
void removeViewProperties(juce::ValueTree v)
{
    for (const auto* name : {"views", "currentView", "EditorState"})
        v.removeProperty(name, nullptr);

    for (auto c : v)
        removeViewProperties(c);
}

void moveSampleMapsOut(juce::ValueTree collector, juce::ValueTree moduleTree)
{
    auto sampleMap = moduleTree.getChildWithName("samplemap");

    if (sampleMap.isValid())
    {
        // The sample map leaves its old parent before it joins the collector, because a node can
        // have only one parent.
        moduleTree.removeChild(sampleMap, nullptr);
        sampleMap.setProperty("FileName", moduleTree.getProperty("ID"), nullptr);
        collector.appendChild(sampleMap, nullptr);
    }

    // A module without "ChildProcessors" gives an invalid tree here, and a loop over that has no
    // steps.
    for (auto c : moduleTree.getChildWithName("ChildProcessors"))
        moveSampleMapsOut(collector, c);
}

std::unique_ptr<juce::XmlElement> createModuleTypeDatabase(FactoryType* factory, const juce::String& rootName)
{
    auto root = std::make_unique<juce::XmlElement>(rootName);

    if (factory == nullptr)
        return root;

    for (const auto& entry : factory->getAllowedTypes())
    {
        const int index = factory->getTypeIndex(entry.type);
        // Parameter names can only be asked of an instance, so a temporary module is created for
        // each type and deleted at the end of the step.
        std::unique_ptr<Processor> p(index >= 0 ? factory->createProcessor(index, "X") : nullptr);

        if (p == nullptr)
            continue;

        // XML tag names cannot contain spaces. The attributes are numbered from "id0" in parameter
        // order.
        auto* e = root->createNewChildElement(p->getType().toString().removeCharacters(" "));

        for (int i = 0; i < p->getNumParameters(); ++i)
            e->setAttribute("id" + juce::String(i), p->getParameterId(i).toString());
    }

    return root;
}

void makeModuleIdsUnique(Processor* root)
{
    if (root == nullptr)
        return;

    // One pass is not always enough, because a new ID can hit an existing one. With "LFO", "LFO",
    // "LFO1" the second module becomes "LFO1", and the next pass turns the third into "LFO11". The
    // pass after that finds no duplicate and returns.
    for (;;)
    {
        // The modules are collected first, so the iterator is gone before an ID changes.
        juce::Array<Processor*> all;

        {
            ProcessorIterator<Processor> it(root);

            while (auto* p = it.getNextProcessor())
                all.add(p);
        }

        juce::StringArray ids;
        juce::Array<juce::Array<Processor*>> groups;

        for (auto* p : all)
        {
            if (dynamic_cast<ModulatorChain*>(p) != nullptr || dynamic_cast<MidiProcessorChain*>(p) != nullptr ||
                dynamic_cast<EffectProcessorChain*>(p) != nullptr)
                continue;

            // The two arrays run in parallel: ids[n] is the ID shared by the modules in groups[n].
            const int index = ids.indexOf(p->getId());

            if (index < 0)
            {
                ids.add(p->getId());
                groups.add({p});
            }
            else
            {
                groups.getReference(index).add(p);
            }
        }

        bool foundDuplicate = false;

        for (auto& g : groups)
        {
            // Starts at 1 so that the first module of a group keeps its ID.
            for (int i = 1; i < g.size(); ++i)
            {
                foundDuplicate = true;
                g[i]->setId(g[i]->getId() + juce::String(i));
            }
        }

        if (!foundDuplicate)
            return;
    }
}

juce::String getUniqueModuleName(Processor* module)
{
    if (module == nullptr)
        return {};

    auto* chain = dynamic_cast<ModulatorSynthChain*>(module);

    if (chain != nullptr && module->getMainController() != nullptr &&
        module->getMainController()->getMainSynthChain() == chain)
        return module->getId();

    const auto baseOf = [](const juce::String& text) { return text.trimCharactersAtEnd("0123456789"); };

    const auto name = module->getName().isNotEmpty() ? module->getName() : module->getId();
    const auto base = baseOf(name);
    // Counts the other modules whose ID has the same base. With "LFO0" and "LFO1" present a new
    // "LFO" becomes "LFO2", and with none it becomes "LFO0".
    int count = 0;

    if (auto* mc = module->getMainController())
    {
        ProcessorIterator<Processor> it(mc->getMainSynthChain());

        while (auto* p = it.getNextProcessor())
            if (p != module && baseOf(p->getId()) == base)
                ++count;
    }

    return base + juce::String(count);
}

void renameModulesUniquely(Processor* module)
{
    if (module == nullptr)
        return;

    // The module is renamed before its children, and the count reads current IDs, so names given
    // earlier in this walk affect the later ones.
    module->setId(getUniqueModuleName(module));

    if (auto* chain = dynamic_cast<ModulatorSynthChain*>(module))
    {
        for (int i = 0; i < chain->getNumChildSynths(); ++i)
            renameModulesUniquely(chain->getChildSynth(i));

        return;
    }

    if (auto* group = dynamic_cast<ModulatorSynthGroup*>(module))
    {
        for (int i = 0; i < group->getNumChildSynths(); ++i)
            renameModulesUniquely(group->getChildSynth(i));

        return;
    }

    for (int i = 0; i < module->getNumChildren(); ++i)
    {
        auto* child = module->getChild(i);
        auto* childChain = dynamic_cast<Chain*>(child);

        if (childChain == nullptr || childChain->getHandler() == nullptr)
            continue;

        auto* handler = childChain->getHandler();

        for (int j = 0; j < handler->getNumProcessors(); ++j)
            if (auto* p = handler->getProcessor(j))
                p->setId(getUniqueModuleName(p));
    }
}

} // namespace runa
