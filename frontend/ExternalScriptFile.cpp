/*
 * Keeps a script's text in a code document tied to a file on disk, and turns a compiler-style log
 * into a list of runtime errors. A script that came embedded in a snippet is first written out by
 * extractToDisk(), which then makes it file based; writeDocumentToFile() saves later edits. Both
 * write the text with "\n" line ends.
 */
#include "frontend/ExternalScriptFile.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include "core/util/StoredNumber.h"
#include "resources/dialogs/DialogUtilities.h"

namespace runa
{

namespace externalscriptfile_detail
{
juce::int64 getModificationTime(const juce::File& f)
{
    return f.existsAsFile() ? f.getLastModificationTime().toMilliseconds() : 0;
}

/** The document's text with "\n" line ends only. */
juce::String getTextWithUnixLineEnds(const juce::CodeDocument& d)
{
    // The pair goes first; replacing "\r" alone before it would turn each "\r\n" into two line
    // ends.
    return d.getAllContent().replace("\r\n", "\n").replace("\r", "\n");
}
} // namespace externalscriptfile_detail

ExternalScriptFile::RuntimeError::RuntimeError(const juce::String& logLine)
{
    fileName = logLine.upToFirstOccurrenceOf("(", false, false);
    lineNumber = logLine.contains("(") ? StoredNumber::toInt(logLine.fromFirstOccurrenceOf("(", false, false)) : 0;

    // "a.js(12): warning: unused x" leaves ": warning: unused x" here, and dropping the empty
    // first token makes " warning" parts[0] and " unused x" parts[1].
    auto parts = juce::StringArray::fromTokens(logLine.fromFirstOccurrenceOf(")", false, false), ":", "");
    parts.removeEmptyStrings(false);

    errorLevel = parts.size() > 0 && parts[0].trim() == "warning" ? 1 : 0;
    errorMessage = parts[1].trim();

    // A line without a second part gives an empty message, since an index past the end yields an
    // empty string; level 2 marks it.
    if (errorMessage.isEmpty())
        errorLevel = 2;
}

juce::String ExternalScriptFile::RuntimeError::toString() const
{
    return "Line " + juce::String(lineNumber) + "(-1): " + errorMessage;
}

ExternalScriptFile::ExternalScriptFile(const juce::File& f)
    : lastModified(externalscriptfile_detail::getModificationTime(f)), file(f),
      document(std::make_unique<juce::CodeDocument>())
{
}

ExternalScriptFile::~ExternalScriptFile()
{
    masterReference.clear();
}

void ExternalScriptFile::setRuntimeErrors(const juce::String& log)
{
    runtimeErrors.clearQuick();

    if (log.isNotEmpty())
    {
        for (const auto& line : juce::StringArray::fromLines(log))
            runtimeErrors.add(RuntimeError(line));
    }

    // Sent for an empty log too, so listeners learn that the errors are gone.
    runtimeErrorBroadcaster.sendMessage(juce::sendNotificationAsync, &runtimeErrors);
}

bool ExternalScriptFile::extractToDisk()
{
    if (resourceType != EmbeddedInSnippet)
        return false;

    if (file.existsAsFile())
    {
        const auto text = "The file " + file.getFileName() +
                          " from the snippet already exists. Do you want to overwrite your local file?";

        // off the message thread nobody is asked: the answer is yes
        if (!askYesNoIfOnMessageThread("Overwrite local file", text, true, static_cast<int>(MessageIconType::Question)))
            return false;
    }

    if (!file.getParentDirectory().createDirectory().wasOk())
        return false;

    if (!file.replaceWithText(externalscriptfile_detail::getTextWithUnixLineEnds(*document), false, false, "\n"))
        return false;

    // Changed only after the write succeeded, so a failed extraction can be tried again.
    resourceType = FileBased;
    return true;
}

bool ExternalScriptFile::writeDocumentToFile()
{
    if (!file.replaceWithText(externalscriptfile_detail::getTextWithUnixLineEnds(*document), false, false, "\n"))
        return false;

    // Read after the write, so the stored time is that of this save.
    lastModified = externalscriptfile_detail::getModificationTime(file);
    document->setSavePoint();
    return true;
}

} // namespace runa
