/*
 * Keeps a window's shortcuts as JUCE commands, each known to callers by an identifier and to JUCE
 * by a number derived from the identifier's place in shortcutIds. loadKeyPressMap() first
 * registers the shortcuts with their default keys and then lays the stored mapping over them;
 * saveKeyPressMap() writes it back. The static functions walk up from a component to its window
 * and look the shortcut up there. A file that failed to load is remembered in unreadableFile,
 * which links loading to the next save.
 */
#include "core/gui/TopLevelWindowWithKeyMappings.h"

#include "core/util/UnreadableFile.h"
#include "core/util/Utf8.h"
#include "core/util/XmlNestingCheck.h"

#include <algorithm>
#include <vector>

namespace runa
{

// The mapping set refers to the command manager, which is therefore declared first: it is built
// before the set and destroyed after it.
TopLevelWindowWithKeyMappings::TopLevelWindowWithKeyMappings() : mappings(commandManager) {}

TopLevelWindowWithKeyMappings::~TopLevelWindowWithKeyMappings() = default;

juce::Result TopLevelWindowWithKeyMappings::loadKeyPressMap()
{
    initialiseAllKeyPresses();

    const auto file = getKeyPressSettingFile();

    if (!file.existsAsFile() || file.getSize() == 0)
        return juce::Result::ok();

    // Parsed from text, so that no entity of the file can name another file.
    juce::MemoryBlock bytes;
    juce::String text;
    const bool isText = file.loadFileAsData(bytes) && Utf8::toText(bytes.getData(), bytes.getSize(), text);

    // a mapping file is two elements deep, has no document type and holds no
    // element of more attributes, no more distinct names and no value of more
    // references than the toolkit's parser reads in time that grows with their
    // number (it copies a value so far at each reference)
    constexpr int maxAttributes = 1 << 11, maxNames = 1 << 16, maxReferences = 32;
    std::vector<XmlNestingCheck::ValueWithReferences> values;
    XmlNestingCheck::Names names;
    // The order of the tests matters: the nesting check fills values and names, which the later
    // tests read.
    const bool parsable =
        isText && !XmlNestingCheck::isUnsafeToParse(text, 32, values, names) && names.mostAttributes <= maxAttributes &&
        names.numDistinct <= maxNames &&
        std::none_of(values.begin(), values.end(), [limit = maxReferences](const auto& v) { return v.numReferences > limit; });
    auto xml = parsable ? juce::parseXML(text) : nullptr;

    // the toolkit looks for each new key press among all it holds
    constexpr int maxMappings = 1 << 12;

    // The count is tested before restoreFromXml(), which changes the mapping in place.
    if (xml == nullptr || xml->getNumChildElements() > maxMappings || !mappings.restoreFromXml(*xml))
    {
        unreadableFile = file;
        return juce::Result::fail("The shortcut file " + file.getFullPathName() +
                                  " is not a key mapping and was not loaded; the default shortcuts are used");
    }

    unreadableFile = juce::File();
    return juce::Result::ok();
}

juce::Result TopLevelWindowWithKeyMappings::saveKeyPressMap()
{
    const auto file = getKeyPressSettingFile();

    if (file == juce::File())
        return juce::Result::ok();

    if (file == unreadableFile && file.existsAsFile())
    {
        // An empty result means the file is still in place, and returning here keeps the save from
        // overwriting it.
        if (UnreadableFile::keepAside(file) == juce::File())
            return juce::Result::fail("The unreadable shortcut file " + file.getFullPathName() +
                                      " could not be moved aside and was not replaced");
    }

    unreadableFile = juce::File();

    auto xml = mappings.createXml(true);

    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    format.newLineChars = "\n";

    if (!file.getParentDirectory().createDirectory() || xml == nullptr || !xml->writeTo(file, format))
        return juce::Result::fail("The shortcut file " + file.getFullPathName() + " could not be written");

    return juce::Result::ok();
}

TopLevelWindowWithKeyMappings* TopLevelWindowWithKeyMappings::findWindow(juce::Component* c)
{
    for (auto* p = c; p != nullptr; p = p->getParentComponent())
        if (auto* w = dynamic_cast<TopLevelWindowWithKeyMappings*>(p))
            return w;

    return nullptr;
}

juce::CommandID TopLevelWindowWithKeyMappings::getCommandId(const juce::Identifier& id) const
{
    // A miss gives -1 + 1 = 0, the first shortcut 1. The numbers follow the order of registration
    // and are what JUCE stores in the mapping file, so shortcuts must keep their order for stored
    // files to fit.
    return shortcutIds.indexOf(id) + 1;
}

void TopLevelWindowWithKeyMappings::addShortcut(juce::Component* c, const juce::String& category,
                                                const juce::Identifier& id, const juce::String& description,
                                                const juce::KeyPress& defaultKey)
{
    auto* w = findWindow(c);

    if (w == nullptr || !id.isValid() || w->shortcutIds.contains(id))
        return;

    // Added before the lookup, which would otherwise answer 0.
    w->shortcutIds.add(id);
    const auto commandId = w->getCommandId(id);

    juce::ApplicationCommandInfo info(commandId);
    info.shortName = description + " ($" + id.toString() + ")";
    info.categoryName = category;

    if (defaultKey.isValid())
        info.defaultKeypresses.add(defaultKey);

    w->commandManager.registerCommand(info);
    // registerCommand() gives the default key to the manager's own mapping set only; this separate
    // set takes it here.
    w->mappings.resetToDefaultMapping(commandId);
}

juce::KeyPress TopLevelWindowWithKeyMappings::getFirstKeyPress(juce::Component* c, const juce::Identifier& id)
{
    // For a shortcut without a key, JUCE's array answers index 0 with a default, invalid key
    // press.
    if (auto* w = findWindow(c))
        if (const auto commandId = w->getCommandId(id); commandId != 0)
            return w->mappings.getKeyPressesAssignedToCommand(commandId)[0];

    return {};
}

bool TopLevelWindowWithKeyMappings::matches(juce::Component* c, const juce::KeyPress& k, const juce::Identifier& id)
{
    if (auto* w = findWindow(c))
        if (const auto commandId = w->getCommandId(id); commandId != 0)
            return w->mappings.getKeyPressesAssignedToCommand(commandId).contains(k);

    return false;
}

juce::KeyPress TopLevelWindowWithKeyMappings::getKeyPressFromString(juce::Component* c, const juce::String& s)
{
    if (s.isEmpty() || findWindow(c) == nullptr)
        return {};

    if (s.startsWithChar('$'))
    {
        const auto id = s.removeCharacters("$");
        // JUCE identifiers must not be empty, so a lone "$" is caught first.
        return id.isEmpty() ? juce::KeyPress() : getFirstKeyPress(c, juce::Identifier(id));
    }

    return juce::KeyPress::createFromDescription(s);
}

} // namespace runa
