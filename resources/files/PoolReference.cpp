#include "resources/files/PoolReference.h"

#include "core/platform/Platform.h"
#include "frontend/MainController.h"
#include "frontend/ProjectIdentity.h"
#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/PoolBase.h"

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

/** root / remainder, or an empty File when the root is empty or the
    remainder would leave it. */
juce::File childInside(const juce::File& root, const juce::String& remainder)
{
    if (root == juce::File() || !PoolReference::isContainedRemainder(remainder))
        return {};

    const auto child = root.getChildFile(remainder);

    if (child != root && !child.isAChildOf(root))
        return {};

    return child;
}

/** The file an absolute text names on this system; an empty File for the
    absolute forms of other systems (a drive path here). */
juce::File fileForAbsoluteText(const juce::String& text)
{
    if (juce::File::isAbsolutePath(text))
        return juce::File(text);

    return {};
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

    hashCode = static_cast<std::int64_t>(static_cast<juce::int64>(value["HashCode"]));

    const int storedMode = static_cast<int>(value["Mode"]);
    mode = (storedMode >= Invalid && storedMode < numModes) ? static_cast<Mode>(storedMode) : Invalid;

    reference = value["Reference"].toString();

    const int storedType = static_cast<int>(value["Type"]);
    type = (storedType >= 0 && storedType < FileHandlerBase::numSubDirectories)
               ? static_cast<FileHandlerBase::SubDirectory>(storedType)
               : FileHandlerBase::numSubDirectories;

    file = poolreference_detail::fileForAbsoluteText(value["File"].toString());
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

    // In a full expansion the sample maps are always packed. The rewrites of
    // the project and sample wildcards to the current expansion need an
    // expansion handler; the plug-in's expansion mode never asks for them.
    if (getExpansionType() == "Full" && type == FileHandlerBase::SampleMaps)
    {
        mode = Embedded;
        reference = s;
        return;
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
        file = fileForAbsoluteText(s);

        const auto samples = samplesFolderOf(mc);

        if (type == FileHandlerBase::AudioFiles && samples != juce::File() && file.isAChildOf(samples))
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

    // a wildcard text resolved below the samples folder; one that leaves it stays invalid
    auto parseBelowSamplesFolder = [&](const juce::String& wildcard)
    {
        const auto rest = s.replaceCharacter('\\', '/').replace(wildcard, {});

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

PoolReference PoolReference::withFileHandler(const FileHandlerBase*) const
{
    // only expansions re-map references, and only while expansions are enabled
    return *this;
}

bool PoolReference::isAbsolutePathString(const juce::String& text)
{
    return Platform::isAbsolutePath(text);
}

juce::String PoolReference::getFileNameFromReference(const juce::String& text, bool includeParent)
{
    if (juce::File::isAbsolutePath(text))
        return juce::File(text).getFileName();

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

    const auto steps = juce::StringArray::fromTokens(path, "/", "");

    // ".." and, since Windows drops trailing dots and spaces from a name,
    // any other name made of dots and spaces only that holds two dots
    for (const auto& step : steps)
        if (step.containsOnly(". ") && step.removeCharacters(" ").length() >= 2)
            return false;

    return true;
}

} // namespace runa
