#pragma once

#include "resources/files/FileHandlerBase.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace runa
{

class MainController;
class PoolBase;

/** The parsed form of a resource reference text.

    Stored state names resources by texts such as "{PROJECT_FOLDER}knob.png"
    or "{SAMPLE_FOLDER}Strings/a3.wav". A reference is parsed once for one
    resource kind into a mode, the file it resolves to (when it is a file) and
    the canonical text, whose 64-bit hash identifies the resource in pools and
    pool data files. Two references are equal when their hashes are.

    While the controller's expansions are enabled, "{EXP::" + name + "}"
    texts resolve into the named expansion's folders, and absolute files
    inside the expansions folder become such texts.

    The part of a text behind a wildcard never leaves the folder the wildcard
    names: a remainder with a ".." step, an absolute path or a drive makes
    the reference invalid.
*/
class PoolReference
{
public:
    enum Mode : int
    {
        Invalid = 0,
        AbsoluteFile,
        ExpansionRelative,
        ProjectRelative,
        Embedded,
        numModes
    };

    /** The empty reference: Invalid, no text, no file. */
    PoolReference();

    /** Parses a reference text for a resource kind. The controller may be
        null; the folders it would give are then empty. */
    PoolReference(const MainController* mc, const juce::String& referenceText, FileHandlerBase::SubDirectory type);

    /** An embedded entry of a pool: the text is taken unchanged. */
    PoolReference(PoolBase* pool, const juce::String& referenceText, FileHandlerBase::SubDirectory type);

    /** Restores the value form written by createValue(); nothing is parsed
        again. A value that is not an object gives the empty reference. */
    explicit PoolReference(const juce::var& value);

    PoolReference(const PoolReference&) = default;
    PoolReference& operator=(const PoolReference&) = default;

    /** The value form: "HashCode", "Mode", "Reference", "Type", "File". */
    juce::var createValue() const;

    const juce::String& getReferenceString() const noexcept { return reference; }
    juce::File getFile() const { return file; }
    juce::Identifier getId() const { return id; }
    Mode getMode() const noexcept { return mode; }
    std::int64_t getHashCode() const noexcept { return hashCode; }
    FileHandlerBase::SubDirectory getFileType() const noexcept { return type; }

    /** The pool of an embedded reference made by a pool; null otherwise. */
    PoolBase* getPool() const noexcept { return pool; }

    /** Invalid: false; AbsoluteFile: the file exists (or missing files are
        allowed); any other mode: true. */
    bool isValid(bool allowMissingFiles = false) const;

    bool isRelativeReference() const noexcept { return mode == ExpansionRelative || mode == ProjectRelative; }
    bool isAbsoluteFile() const noexcept { return mode == AbsoluteFile; }
    bool isEmbeddedReference() const noexcept { return mode == Embedded; }

    bool operator==(const PoolReference& other) const noexcept { return hashCode == other.hashCode; }
    bool operator!=(const PoolReference& other) const noexcept { return hashCode != other.hashCode; }

    /** Orders references by their texts (case-sensitive), for sorted lists. */
    struct Comparator
    {
        static int compareElements(const PoolReference& a, const PoolReference& b);
        bool operator()(const PoolReference& a, const PoolReference& b) const;
    };

    /** A stream on the file, or, for an embedded reference, the stream its
        pool's data provider gives; null when there is none. */
    std::unique_ptr<juce::InputStream> createInputStream() const;

    /** Where the resource would lie as a loose file below a handler: for
        embedded references root / kind folder / the text after its first
        "}" (".xml" added for sample maps); otherwise the file. An embedded
        text that would leave that folder gives an empty File. */
    juce::File getFileForHandler(const FileHandlerBase& handler, FileHandlerBase::SubDirectory fileType) const;

    /** This reference as seen by another file handler. While expansions are
        enabled, an expansion maps the text after "{PROJECT_FOLDER}" to its own
        file of the kind (a text leaving its folder gives the empty
        reference); expansion references and every other handler give a
        copy. */
    PoolReference withFileHandler(const FileHandlerBase* handler) const;

    //==========================================================================

    /** False for texts starting with "{"; true for drive paths ("C:\..."),
        texts starting with "/" and paths this system takes as absolute. */
    static bool isAbsolutePathString(const juce::String& text);

    /** The display name of a sample reference (see the implementation for
        the forms); with includeParent the parent folder's name is kept for
        absolute texts of another system. */
    static juce::String getFileNameFromReference(const juce::String& text, bool includeParent);

    /** True when a path below a wildcard stays inside the folder it is
        resolved against: no ".." steps (nor names of dots and spaces only
        that Windows would read as one), not absolute, no drive, no home
        folder. The empty text names the folder itself and is fine. */
    static bool isContainedRemainder(const juce::String& remainder);

    /** The hash of a reference text (h = h * 101 + code point, wrapping). */
    static std::int64_t hashOf(const juce::String& text) { return text.hashCode64(); }

private:
    void parse(const MainController* mc, juce::String text);
    void makeInvalid();

    juce::String reference;
    juce::File file;
    juce::Identifier id;
    Mode mode = Invalid;
    std::int64_t hashCode = 0;
    PoolBase* pool = nullptr;
    FileHandlerBase::SubDirectory type = FileHandlerBase::numSubDirectories;
};

} // namespace runa
