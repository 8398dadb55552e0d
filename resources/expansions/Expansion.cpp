/*
 * Manages a content pack that lives in a folder: its info file is parsed into a tree, completed
 * with defaults and written back, and its sub-folders feed the pack's own pools. The info getters
 * return empty values until initialise() has created the data, and the destructor saves that data
 * a last time. The static helpers need no instance; they work from a folder, a file or a text
 * alone.
 */
#include "resources/expansions/Expansion.h"

#include "core/platform/Platform.h"
#include "core/valuetree/DeepTree.h"
#include "core/valuetree/VarTreeConversion.h"
#include "frontend/MainController.h"
#include "frontend/ProjectIdentity.h"
#include "frontend/SampleManager.h"
#include "modules/sampler/RunaLosslessAudioFormat.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/PoolCollection.h"
#include "resources/pools/SharedPoolBase.h"
#include "resources/support/XmlFileReader.h"

namespace runa
{

namespace expansion_detail
{
const juce::Identifier infoTreeType("ExpansionInfo");

constexpr const char* xmlInfoFileName = "expansion_info.xml";
constexpr const char* intermediateInfoFileName = "info.rxi";
constexpr const char* encryptedInfoFileName = "info.rxp";

/** The parsed "expansion_info.xml" of a folder, or an invalid tree. */
juce::ValueTree readInfoFile(const juce::File& folder, bool* unreadable = nullptr)
{
    const auto file = folder.getChildFile(xmlInfoFileName);

    // the reader refuses missing, huge and too deeply nested files
    juce::String error;

    if (auto xml = XmlFileReader::read(file, error))
        return valuetree::DeepTree::fromXml(*xml);

    // Only files up to 4096 bytes are loaded to look for text; a larger one counts as unreadable
    // at once. Ten spaces are therefore blank and may be overwritten, while a 5000 byte file that
    // fails to parse is kept.
    if (unreadable != nullptr)
    {
        // a file with text in it that cannot be read is the user's to fix;
        // a missing or blank one holds nothing to lose
        const auto size = file.existsAsFile() ? file.getSize() : 0;
        *unreadable = size > 4096 || (size > 0 && file.loadFileAsString().trim().isNotEmpty());
    }

    return {};
}

void writeDefault(juce::ValueTree& tree, const juce::Identifier& id, const juce::String& value)
{
    // An existing property is kept even when its value is empty; only a missing one gets the
    // default.
    if (!tree.hasProperty(id))
        tree.setProperty(id, value, nullptr);
}
} // namespace expansion_detail

//==============================================================================

Expansion::Data::Data(const juce::File& root, const juce::ValueTree& infoTree)
    : tree(infoTree.isValid() ? infoTree : juce::ValueTree(expansion_detail::infoTreeType))
{
    // Everything after the last dot is dropped, so a folder "Pack 1.2" gets the default name "Pack
    // 1". The defaults go into the caller's tree as well, because a value tree is a shared handle.
    const auto defaultName = root.getFileNameWithoutExtension();

    expansion_detail::writeDefault(tree, "Name", defaultName);
    expansion_detail::writeDefault(tree, "Version", "1.0.0");
    expansion_detail::writeDefault(tree, "ProjectName", getProductName());
    expansion_detail::writeDefault(tree, "ProjectVersion", getProductVersion());
    expansion_detail::writeDefault(tree, "Tags", juce::String());

    // The cached values are bound once the properties exist. Their own defaults repeat the written
    // ones and take over if a property is removed later.
    name.referTo(tree, "Name", nullptr, defaultName);
    projectName.referTo(tree, "ProjectName", nullptr, getProductName());
    version.referTo(tree, "Version", nullptr, "1.0.0");
    projectVersion.referTo(tree, "ProjectVersion", nullptr, getProductVersion());
    tags.referTo(tree, "Tags", nullptr, juce::String());
}

Expansion::Data::~Data() = default;

//==============================================================================

int Expansion::Sorter::compareElements(const Expansion* a, const Expansion* b)
{
    // Null pointers and expansions without data count as the empty name and so come first. Case
    // matters: "Bass" sorts before "alto".
    const auto nameOf = [](const Expansion* e) { return e != nullptr ? e->getName() : juce::String(); };
    return nameOf(a).compare(nameOf(b));
}

//==============================================================================

Expansion::Expansion(MainController* mc, const juce::File& expansionFolder) : FileHandlerBase(mc), root(expansionFolder)
{
    formatManager.registerBasicFormats();
    // The manager takes ownership of the format; false means that it does not become the default
    // one.
    formatManager.registerFormat(new RunaLosslessAudioFormat(), false);
}

Expansion::~Expansion()
{
    // Tests for the file first, so that deleting the info file or the folder while the expansion
    // is alive does not bring the file back. The save needs the data and must precede the reset
    // below.
    if (root.isDirectory() && root.getChildFile(expansion_detail::xmlInfoFileName).existsAsFile())
        saveExpansionInfoFile();

    // Turns the weak references to this expansion null before its members are torn down.
    masterReference.clear();
    formatManager.clearFormats();
    data.reset();
}

juce::File Expansion::getSubDirectory(SubDirectory type) const
{
    return FileHandlerBase::getSubDirectory(type);
}

juce::ValueTree Expansion::getEmbeddedNetwork(const juce::String& id)
{
    if (auto* mc = getMainController())
        return mc->getSampleManager().getProjectHandler().getEmbeddedNetwork(id);

    return {};
}

juce::File Expansion::getRootFolder() const
{
    return root;
}

juce::Array<FileHandlerBase::SubDirectory> Expansion::getSubDirectoryIds() const
{
    return {AdditionalSourceCode, Images, AudioFiles, SampleMaps, MidiFiles, Samples, UserPresets};
}

juce::String Expansion::getDefaultUserPreset() const
{
    return FileHandlerBase::getDefaultUserPreset();
}

juce::Result Expansion::initialise()
{
    bool unreadable = false;
    data = std::make_unique<Data>(root, expansion_detail::readInfoFile(root, &unreadable));

    // the defaults stand in for a broken info file only in memory
    keepInfoFile = unreadable;

    // Relies on keepInfoFile having been set just above; with the old value, a broken info file
    // could be replaced by the defaults.
    saveExpansionInfoFile();
    createSubDirectories();
    checkSubDirectories();

    // Only sample maps and MIDI files are loaded up front; audio files, images and additional data
    // are loaded when asked for.
    if (auto* collection = getPoolCollection())
    {
        collection->getSampleMapPool().loadAllFilesOfKind();
        collection->getMidiFilePool().loadAllFilesOfKind();
    }

    // The result is a success even when the info file was unreadable; the expansion then runs on
    // the default properties.
    return juce::Result::ok();
}

juce::Result Expansion::encodeExpansion()
{
    return juce::Result::fail("The current project does not allow encryption because it's FileBased only");
}

Expansion::ExpansionType Expansion::getExpansionType() const
{
    return FileBased;
}

juce::Result Expansion::loadPackageDataTree(juce::ValueTree& tree) const
{
    // Cleared before failing, so the caller cannot go on with what the tree held earlier.
    tree = {};
    return juce::Result::fail("This expansion has no package data");
}

PoolReference Expansion::createReferenceForFile(const juce::String& relativePath, SubDirectory type)
{
    // A refused kind or path gives an empty reference instead of an error, so callers have to test
    // the result before loading, as loadAdditionalData() does.
    const auto folder = getSubDirectory(type);

    // the path must stay below the sub-folder it names
    if (folder == juce::File() || !PoolReference::isContainedRemainder(relativePath))
        return {};

    return PoolReference(getMainController(), Platform::getChildFile(folder, relativePath).getFullPathName(), type);
}

//==============================================================================

juce::File Expansion::getExpansionInfoFile(const juce::File& folder, int type)
{
    switch (type)
    {
    case Encrypted:
        return folder.getChildFile(expansion_detail::encryptedInfoFileName);
    case Intermediate:
        return folder.getChildFile(expansion_detail::intermediateInfoFileName);
    default:
        return folder.getChildFile(expansion_detail::xmlInfoFileName);
    }
}

Expansion::ExpansionType Expansion::getExpansionTypeFromFolder(const juce::File& folder)
{
    // The order decides for folders with several info files: one holding both "info.rxp" and
    // "expansion_info.xml" counts as Encrypted.
    for (const auto type : {Encrypted, Intermediate, FileBased})
        if (getExpansionInfoFile(folder, type).existsAsFile())
            return type;

    return numExpansionType;
}

juce::String Expansion::getExpansionNameFromWildcard(const juce::String& reference)
{
    // The match of "^\{EXP::(.*)\}": the group runs greedily to the last "}"
    // before the first line break (which "." does not match). Scanned by hand,
    // since a regex engine recurses once per character on long texts.
    static const juce::String prefix("{EXP::");

    if (!reference.startsWith(prefix))
        return {};

    const auto isLineBreak = [](juce::juce_wchar c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; };

    // Both indices count characters from the start of the reference, as substring() expects. In
    // "{EXP::Pack}x}.wav" the name starts at 6 and the last brace is at 12, which gives "Pack}x".
    int lastBrace = -1;
    int index = prefix.length();

    // Steps a pointer along the text because looking up a character by index would walk the string
    // from its start each time.
    for (auto p = reference.getCharPointer() + prefix.length(); !p.isEmpty(); ++p, ++index)
    {
        const auto c = *p;

        if (isLineBreak(c))
            break;

        if (c == '}')
            lastBrace = index;
    }

    if (lastBrace < 0)
        return {};

    // "{EXP::}" matches with an empty name, so the caller cannot tell it from a text that does not
    // match.
    return reference.substring(prefix.length(), lastBrace);
}

juce::String Expansion::getExpansionTypeName(int type)
{
    switch (type)
    {
    case FileBased:
        return "FileBased";
    case Intermediate:
        return "Intermediate";
    case Encrypted:
        return "Encrypted";
    default:
        return {};
    }
}

juce::ValueTree Expansion::loadInfoTree(const juce::File& folder)
{
    // Writes nothing to disk. The returned tree outlives the local data because it shares
    // ownership of its content.
    Data d(folder, expansion_detail::readInfoFile(folder));
    return d.tree;
}

bool Expansion::isXmlFile(const juce::File& file)
{
    juce::FileInputStream in(file);

    if (!in.openedOk())
        return false;

    // Four bytes are enough for a byte order mark of three and the first character after it.
    char start[4] = {};
    const auto numRead = in.read(start, 4);
    int offset = 0;

    // a UTF-8 byte order mark is not a character of the text
    if (numRead >= 3 && static_cast<unsigned char>(start[0]) == 0xEF && static_cast<unsigned char>(start[1]) == 0xBB &&
        static_cast<unsigned char>(start[2]) == 0xBF)
        offset = 3;

    // The count guards the access: an empty file (0 > 0), one with only the mark (3 > 3) and a
    // failed read all give false. White space before the "<" gives false too.
    return numRead > offset && start[offset] == '<';
}

juce::Array<FileHandlerBase::SubDirectory> Expansion::getPooledSubDirectoryIds()
{
    return {AdditionalSourceCode, AudioFiles, Images, MidiFiles, SampleMaps};
}

//==============================================================================

juce::String Expansion::getProperty(const juce::Identifier& id) const
{
    if (data == nullptr)
        return {};

    return data->tree.getProperty(id).toString();
}

juce::String Expansion::getWildcardReference() const
{
    // Without data this is "{EXP::}", which getExpansionNameFromWildcard() reads back as an empty
    // name.
    return "{EXP::" + getProperty("Name") + "}";
}

juce::var Expansion::getPropertyObject() const
{
    if (data == nullptr)
        return {};

    return varFromValueTree(data->tree);
}

juce::ValueTree Expansion::getInfoTree() const
{
    if (data == nullptr)
        return {};

    // Changes to the copy reach neither this expansion nor the info file it saves.
    return data->tree.createCopy();
}

void Expansion::saveExpansionInfoFile()
{
    if (data == nullptr || keepInfoFile)
        return;

    // A packaged folder is recognised by what is on disk, not by getExpansionType(), so this holds
    // for a plain expansion object on such a folder as well.
    if (getExpansionInfoFile(root, Intermediate).existsAsFile() || getExpansionInfoFile(root, Encrypted).existsAsFile())
        return;

    if (!root.isDirectory())
        return;

    juce::XmlElement::TextFormat format;
    format.newLineChars = "\n";
    format.lineWrapLength = 60;

    // Plain UTF-8 without a byte order mark. The line feed is given here too, as the default would
    // turn each one into "\r\n".
    getExpansionInfoFile(root, FileBased).replaceWithText(data->tree.toXmlString(format), false, false, "\n");
}

void Expansion::addSubDirectory(SubDirectory type)
{
    const auto folder = root.getChildFile(getSubDirectoryName(type));
    // Recorded whether or not the folder exists or can be made.
    subDirectories.add({type, false, folder});

    // a folder that cannot be made is not reported
    if (!folder.isDirectory())
        folder.createDirectory();
}

void Expansion::createSubDirectories()
{
    addSubDirectory(Samples);

    // The type comes from a virtual call, so a subclass that reports another kind gets only the
    // Samples folder.
    if (getExpansionType() == FileBased)
    {
        for (const auto type : {AdditionalSourceCode, AudioFiles, Images, SampleMaps, MidiFiles, UserPresets})
            addSubDirectory(type);
    }
}

//==============================================================================

PoolItemRef<juce::AudioSampleBuffer> Expansion::loadAudioFile(const PoolReference& reference)
{
    // Needs an existing pool collection. The reference is used as given; createReferenceForFile()
    // makes one that points into this expansion.
    return getPoolCollection()->getAudioFilePool().loadFromReference(reference, CacheWeak);
}

PoolItemRef<juce::Image> Expansion::loadImageFile(const PoolReference& reference)
{
    return getPoolCollection()->getImagePool().loadFromReference(reference, CacheWeak);
}

PoolItemRef<SharedFileReference<juce::String>> Expansion::loadAdditionalData(const juce::String& relativePath)
{
    auto* pool = getPoolCollection()->getAdditionalDataPool();

    if (pool == nullptr)
        return {};

    const auto reference = createReferenceForFile(relativePath, AdditionalSourceCode);

    if (!reference.isValid(true))
        return {};

    return pool->loadFromReference(reference, CacheWeak);
}

int Expansion::decrementInUseCount() noexcept
{
    // A surplus call at 0 leaves 0, so the next increment gives 1 and the expansion counts as in
    // use again.
    inUseCount = juce::jmax(0, inUseCount - 1);
    return inUseCount;
}

} // namespace runa
