#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace juce
{
class CodeDocument;
}

namespace runa
{

/** One file that a script includes: its text document, the errors its last
    compilation and the shader compiler reported for it. */
class ExternalScriptFile : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ExternalScriptFile>;

    enum ResourceType
    {
        EmbeddedInSnippet = 0,
        FileBased = 1
    };

    /** One line of a compiler log. */
    struct RuntimeError
    {
        /** Level 2, no file, line -1, no message. */
        RuntimeError() = default;

        /** Parses "file(line): level: message"; a line of another shape gives
            level 2. */
        explicit RuntimeError(const juce::String& logLine);

        /** "Line " + line + "(-1): " + message. */
        juce::String toString() const;

        bool matchesFile(const juce::String& name) const { return fileName == name; }

        int errorLevel = 2; // 0 error, 1 warning, 2 not an error line
        juce::String fileName;
        int lineNumber = -1;
        juce::String errorMessage;
    };

    using RuntimeErrorList = juce::Array<RuntimeError>;

    /** A file-based entry; its modification time is taken now (0 when the
        file does not exist). */
    explicit ExternalScriptFile(const juce::File& file);
    ~ExternalScriptFile() override;

    const juce::File& getFile() const noexcept { return file; }
    juce::CodeDocument& getFileDocument() noexcept { return *document; }

    LambdaBroadcaster<RuntimeErrorList*>& getRuntimeErrorBroadcaster() noexcept { return runtimeErrorBroadcaster; }
    const RuntimeErrorList& getRuntimeErrors() const noexcept { return runtimeErrors; }

    /** The result of the last compile that included this file. */
    void setResult(const juce::Result& r) { result = r; }
    const juce::Result& getResult() const noexcept { return result; }

    void setCompileError(const juce::String& e) { compileError = e; }
    const juce::String& getCompileError() const noexcept { return compileError; }

    /** One error per line of the log (none for an empty log); the list is
        sent to the broadcaster's listeners. */
    void setRuntimeErrors(const juce::String& log);

    int getResourceType() const noexcept { return resourceType; }
    void setResourceType(int newType) noexcept { resourceType = newType; }

    juce::int64 getLastModified() const noexcept { return lastModified; }

    /** Writes an embedded entry's text to its file (asking before it replaces
        an existing one on the message thread) and makes it file-based;
        false for an entry that already is a file, a refused overwrite or a
        failed write. */
    bool extractToDisk();

    /** Writes the document to the file; on success the modification time is
        taken again and the document marked as saved. */
    bool writeDocumentToFile();

private:
    juce::int64 lastModified = 0;
    int resourceType = FileBased;
    LambdaBroadcaster<RuntimeErrorList*> runtimeErrorBroadcaster;
    RuntimeErrorList runtimeErrors;
    juce::String compileError;
    juce::Result result = juce::Result::ok();
    juce::File file;
    std::unique_ptr<juce::CodeDocument> document;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ExternalScriptFile)
    JUCE_DECLARE_NON_COPYABLE(ExternalScriptFile)
};

} // namespace runa
