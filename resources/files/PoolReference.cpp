#include "resources/files/PoolReference.h"

#include "core/platform/Platform.h"
#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "frontend/ProjectIdentity.h"
#include "frontend/SampleManager.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/PoolBase.h"
#include "resources/support/XmlFileReader.h"

#include <string>

namespace runa
{

namespace poolreference_detail
{
const juce::String projectWildcard{"{PROJECT_FOLDER}"};
const juce::String sampleWildcard{"{SAMPLE_FOLDER}"};
const juce::String audioFilesWildcard{"{AUDIO_FILES}"};

/** The samples folder of the controller's handler; empty without one. */
juce::File samplesFolderOf(const MainController* mc)
{
    if (mc == nullptr)
        return {};

    return const_cast<MainController*>(mc)->getSampleManager().getProjectHandler().getSubDirectory(
        FileHandlerBase::Samples);
}

/** Whether a file lies below a folder, told by their paths: the toolkit's
    isAChildOf makes a file of each parent on its way up, by recursion. */
/** root / remainder, or an empty File when the root is empty or the
    remainder would leave it. */
juce::File childInside(const juce::File& root, const juce::String& remainder)
{
    if (root == juce::File() || !PoolReference::isContainedRemainder(remainder))
        return {};

    const auto child = Platform::getChildFile(root, remainder);

    if (child != root && !Platform::isBelow(child, root))
        return {};

    return child;
}

/** The controller's expansion handler while it exists and is enabled. */
ExpansionHandler* enabledExpansionHandlerOf(const MainController* mc)
{
    if (mc == nullptr)
        return nullptr;

    auto* handler = const_cast<MainController*>(mc)->getExpansionHandlerIfAlive();
    return handler != nullptr && handler->isEnabled() ? handler : nullptr;
}

/** The "Name" of an expansion folder's info file; empty when it cannot be read. */
juce::String nameFromInfoFile(const juce::File& expansionRoot)
{
    juce::String error;
    const auto xml = XmlFileReader::read(expansionRoot.getChildFile("expansion_info.xml"), error);
    return xml != nullptr ? xml->getStringAttribute("Name") : juce::String();
}

// Every occurrence replaced in one pass: the toolkit's replace copies the
// whole text once per occurrence.
juce::String replaceEvery(const juce::String& text, const juce::String& what, const juce::String& with)
{
    if (what.isEmpty())
        return text;

    const auto source = text.toStdString();
    const auto target = what.toStdString();
    const auto insert = with.toStdString();
    std::string out;
    out.reserve(source.size());
    size_t from = 0;

    for (size_t at; (at = source.find(target, from)) != std::string::npos; from = at + target.size())
        out.append(source, from, at - from).append(insert);

    out.append(source, from, std::string::npos);
    return juce::String::fromUTF8(out.data(), static_cast<int>(out.size()));
}
} // namespace poolreference_detail

PoolReference::PoolReference() = default;

PoolReference::PoolReference(const MainController* mc, const juce::String& referenceText,
                             FileHandlerBase::SubDirectory fileType)
    : type(fileType)
{
    parse(mc, referenceText);
    hashCode = hashOf(reference);
}

PoolReference::PoolReference(PoolBase* owner, const juce::String& referenceText, FileHandlerBase::SubDirectory fileType)
    : reference(referenceText), mode(Embedded), hashCode(hashOf(referenceText)), pool(owner), type(fileType)
{
}

PoolReference::PoolReference(const juce::var& value)
{
    if (!value.isObject())
        return;

    hashCode = StoredNumber::toInt64(value["HashCode"]);

    const int storedMode = StoredNumber::toInt(value["Mode"]);
    mode = (storedMode >= Invalid && storedMode < numModes) ? static_cast<Mode>(storedMode) : Invalid;

    reference = value["Reference"].toString();

    const int storedType = StoredNumber::toInt(value["Type"]);
    type = (storedType >= 0 && storedType < FileHandlerBase::numSubDirectories)
               ? static_cast<FileHandlerBase::SubDirectory>(storedType)
               : FileHandlerBase::numSubDirectories;

    file = Platform::getAbsoluteFile(value["File"].toString());
}

juce::var PoolReference::createValue() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty("HashCode", juce::var(static_cast<juce::int64>(hashCode)));
    object->setProperty("Mode", static_cast<int>(mode));
    object->setProperty("Reference", reference);
    object->setProperty("Type", static_cast<int>(type));
    object->setProperty("File", file.getFullPathName());
    return juce::var(object);
}

void PoolReference::makeInvalid()
{
    reference = {};
    file = juce::File();
    mode = Invalid;
}

void PoolReference::parse(const MainController* mc, juce::String s)
{
    using namespace poolreference_detail;

    makeInvalid();

    if (s.isEmpty())
        return;

    auto* expansions = enabledExpansionHandlerOf(mc);

    // In a full expansion the sample maps are always packed, and the project
    // and sample wildcards stand for the current expansion's folders.
    if (getExpansionType() == "Full")
    {
        if (type == FileHandlerBase::SampleMaps)
        {
            mode = Embedded;
            reference = s;
            return;
        }

        auto* handler = mc != nullptr ? const_cast<MainController*>(mc)->getExpansionHandlerIfAlive() : nullptr;
        auto* current = handler != nullptr ? handler->getCurrentExpansion() : nullptr;

        if (current != nullptr)
        {
            if (s.startsWith(projectWildcard))
                s = poolreference_detail::replaceEvery(s, projectWildcard, current->getWildcardReference());
            else if (s.startsWith(sampleWildcard))
            {
                // the samples stay below the expansion's own folder
                if (!isContainedRemainder(s.fromFirstOccurrenceOf(sampleWildcard, false, false)))
                    return;

                s = poolreference_detail::replaceEvery(
                    s, sampleWildcard, current->getSubDirectory(FileHandlerBase::Samples).getFullPathName() + "/");
            }
        }
    }

    if (type == FileHandlerBase::AudioFiles && s.startsWith(audioFilesWildcard))
    {
        const auto rest = s.fromFirstOccurrenceOf(audioFilesWildcard, false, false);
        const auto resolved = childInside(FrontendHandler::getAdditionalAudioFilesDirectory(), rest);

        if (resolved != juce::File())
        {
            mode = AbsoluteFile;
            reference = s;
            file = resolved;
        }

        return;
    }

    if (isAbsolutePathString(s))
    {
        file = Platform::getAbsoluteFile(s);

        if (expansions != nullptr && file != juce::File())
        {
            const auto expansionFolder = expansions->getExpansionFolder();

            const auto rel = expansionFolder != juce::File() && Platform::isBelow(file, expansionFolder)
                                 ? file.getRelativePathFrom(expansionFolder).replaceCharacter('\\', '/')
                                 : juce::String();

            // a path that only seems to lie inside (".." steps) stays absolute
            if (rel.isNotEmpty() && isContainedRemainder(rel))
            {
                const auto rootName = rel.upToFirstOccurrenceOf("/", false, false);
                const auto expansionRoot = Platform::getChildFile(expansionFolder, rootName);

                auto* loaded = expansions->getExpansionForRootFolder(expansionRoot);
                const auto name = loaded != nullptr ? loaded->getName() : nameFromInfoFile(expansionRoot);

                // the sub-folder is looked for below the expansion's root, so a
                // root named like it ("Images", "MyImages") is not taken for it;
                // a file outside the kind's sub-folder keeps its full path
                const auto belowRoot = rel.fromFirstOccurrenceOf("/", false, false);
                const auto subFolder = FileHandlerBase::getSubDirectoryName(type);
                const bool inSubFolder = juce::File::areFileNamesCaseSensitive()
                                             ? belowRoot.startsWith(subFolder)
                                             : belowRoot.startsWithIgnoreCase(subFolder);

                if (inSubFolder)
                {
                    auto rest = belowRoot.substring(subFolder.length());

                    if (type == FileHandlerBase::SampleMaps)
                        rest = rest.upToLastOccurrenceOf(".xml", false, false);

                    mode = ExpansionRelative;
                    reference = "{EXP::" + name + "}" + rest;
                    return;
                }
            }
        }

        const auto samples = samplesFolderOf(mc);

        if (type == FileHandlerBase::AudioFiles && samples != juce::File() && Platform::isBelow(file, samples))
        {
            const auto relative = file.getRelativePathFrom(samples).replaceCharacter('\\', '/');

            // only a text that parses back to the same file becomes relative
            if (isContainedRemainder(relative))
            {
                mode = ProjectRelative;
                reference = sampleWildcard + relative;
                return;
            }
        }

        mode = AbsoluteFile;
        reference = s;
        return;
    }

    if (auto* expansion = expansions != nullptr ? expansions->getExpansionForWildcardReference(s) : nullptr)
    {
        // the part behind the wildcard stays inside the expansion, as for the project
        const auto rest = s.fromFirstOccurrenceOf("}", false, false).replaceCharacter('\\', '/');

        if (!isContainedRemainder(rest))
            return;

        reference = s;

        // packed expansions serve everything but their samples from their pools
        if (expansion->getExpansionType() != Expansion::FileBased && type != FileHandlerBase::Samples)
        {
            mode = Embedded;
            return;
        }

        mode = ExpansionRelative;
        file = childInside(expansion->getSubDirectory(type), rest);
        return;
    }

    // a wildcard text resolved below the samples folder; one that leaves it stays invalid
    auto parseBelowSamplesFolder = [&](const juce::String& wildcard)
    {
        const auto rest = poolreference_detail::replaceEvery(s.replaceCharacter('\\', '/'), wildcard, {});

        if (!isContainedRemainder(rest))
            return;

        mode = ProjectRelative;
        reference = s;
        file = childInside(samplesFolderOf(mc), rest);
    };

    if (s.startsWith(sampleWildcard) && type == FileHandlerBase::AudioFiles)
    {
        parseBelowSamplesFolder(sampleWildcard);
        return;
    }

    if (s.startsWith(projectWildcard) || type == FileHandlerBase::SampleMaps)
    {
        if (type == FileHandlerBase::Samples)
        {
            parseBelowSamplesFolder(projectWildcard);
            return;
        }

        // embedded: the part a loose copy would be looked for at (see
        // getFileForHandler) must stay below the handler's folder
        const auto loosePart = s.containsChar('}') ? s.fromFirstOccurrenceOf("}", false, false) : s;

        if (!isContainedRemainder(loosePart))
            return;

        mode = Embedded;
        reference = s;
        return;
    }
}

bool PoolReference::isValid(bool allowMissingFiles) const
{
    switch (mode)
    {
    case Invalid:
        return false;
    case AbsoluteFile:
        return allowMissingFiles || file.existsAsFile();
    case ExpansionRelative:
    case ProjectRelative:
    case Embedded:
    case numModes:
    default:
        return true;
    }
}

int PoolReference::Comparator::compareElements(const PoolReference& a, const PoolReference& b)
{
    return a.reference.compare(b.reference);
}

bool PoolReference::Comparator::operator()(const PoolReference& a, const PoolReference& b) const
{
    return compareElements(a, b) < 0;
}

std::unique_ptr<juce::InputStream> PoolReference::createInputStream() const
{
    switch (mode)
    {
    case AbsoluteFile:
    case ExpansionRelative:
    case ProjectRelative:
    {
        if (file == juce::File() || file.isDirectory())
            return nullptr;

        auto stream = file.createInputStream();

        if (stream == nullptr || !stream->openedOk())
            return nullptr;

        return stream;
    }
    case Embedded:
    {
        auto* provider = pool != nullptr ? pool->getDataProvider() : nullptr;

        if (provider == nullptr)
            return nullptr;

        return std::unique_ptr<juce::InputStream>(provider->createInputStreamForReference(reference));
    }
    case Invalid:
    case numModes:
    default:
        return nullptr;
    }
}

juce::File PoolReference::getFileForHandler(const FileHandlerBase& handler,
                                            FileHandlerBase::SubDirectory fileType) const
{
    if (mode != Embedded)
        return file;

    auto rest = reference.containsChar('}') ? reference.fromFirstOccurrenceOf("}", false, false) : reference;

    if (fileType == FileHandlerBase::SampleMaps)
        rest << ".xml";

    const auto root = handler.getRootFolder();

    if (root == juce::File())
        return {};

    return poolreference_detail::childInside(root.getChildFile(FileHandlerBase::getSubDirectoryName(fileType)),
                                             rest.replaceCharacter('\\', '/'));
}

PoolReference PoolReference::withFileHandler(const FileHandlerBase* handler) const
{
    if (mode == ExpansionRelative || handler == nullptr)
        return *this;

    // only expansions re-map references, and only while expansions are enabled
    auto* expansion = dynamic_cast<const Expansion*>(handler);

    if (expansion == nullptr ||
        poolreference_detail::enabledExpansionHandlerOf(handler->getMainController()) == nullptr)
        return *this;

    const auto rest = reference.fromFirstOccurrenceOf(poolreference_detail::projectWildcard, false, false);

    // a path that would leave the expansion's folder names nothing in it
    if (!isContainedRemainder(rest))
        return {};

    return const_cast<Expansion*>(expansion)->createReferenceForFile(rest, type);
}

bool PoolReference::isAbsolutePathString(const juce::String& text)
{
    return Platform::isAbsolutePath(text);
}

juce::String PoolReference::getFileNameFromReference(const juce::String& text, bool includeParent)
{
    if (text.startsWithChar('/'))
        return Platform::foldPath(text).fromLastOccurrenceOf("/", false, false);

    if (isAbsolutePathString(text))
    {
        const auto parts = juce::StringArray::fromTokens(text.replaceCharacter('\\', '/'), "/", "");

        if (parts.size() > 2)
        {
            const auto& last = parts[parts.size() - 1];
            return includeParent ? parts[parts.size() - 2] + "/" + last : last;
        }
    }

    if (!text.containsChar('}'))
        return text;

    if (text.startsWithChar('{'))
        return text.fromFirstOccurrenceOf("}", false, false);

    return text;
}

bool PoolReference::isContainedRemainder(const juce::String& remainder)
{
    if (remainder.isEmpty())
        return true;

    const auto path = remainder.replaceCharacter('\\', '/');

    // absolute, home-relative and drive forms
    if (path.startsWithChar('/') || path.startsWithChar('~') || path.containsChar(':'))
        return false;

    // ".." and, since Windows drops trailing dots and spaces from a name,
    // any other name made of dots and spaces only that holds two dots; the
    // steps are read in place, not copied out
    int dots = 0;
    bool onlyDotsAndSpaces = true;

    for (auto p = path.getCharPointer();; ++p)
    {
        const auto c = *p;

        if (c == '/' || c == 0)
        {
            if (onlyDotsAndSpaces && dots >= 2)
                return false;

            if (c == 0)
                return true;

            dots = 0;
            onlyDotsAndSpaces = true;
        }
        else if (c == '.')
            ++dots;
        else if (c != ' ')
            onlyDotsAndSpaces = false;
    }
}

} // namespace runa
