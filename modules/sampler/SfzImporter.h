#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** Reads an SFZ instrument file into a sample map tree ("samplemap" with one
    "sample" child per region). It knows 22 opcodes and the headers
    <control>, <global>, <group> and <region>; everything else is skipped.
    Sample file names become absolute paths against the SFZ file's folder.

    One importer reads one file once; errors throw SfzParsingError. */
class SfzImporter
{
public:
    struct SfzParsingError
    {
        int line = 0;
        juce::String message;

        juce::String getErrorMessage() const { return "Line " + juce::String(line) + ": " + message; }
    };

    /** A section of the file and the opcodes given in it. */
    class SfzOpcodeTarget : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<SfzOpcodeTarget>;
        using WeakPtr = juce::WeakReference<SfzOpcodeTarget>;

        /** Appends itself to the parent's children. */
        explicit SfzOpcodeTarget(SfzOpcodeTarget* parentTarget);
        ~SfzOpcodeTarget() override;

        virtual juce::String getHeaderName() const = 0;

        /** The target itself when of that class, else the same query on the parent. */
        WeakPtr getParentControl();
        WeakPtr getParentGlobal();
        WeakPtr getParentGroup();

        /** The target itself when it is a global, else the first in its children. */
        WeakPtr findFirstGlobal();

        void toDebugString(juce::String& s, int& depth) const;

        juce::NamedValueSet opcodes;
        juce::ReferenceCountedArray<SfzOpcodeTarget> children;
        WeakPtr parent;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(SfzOpcodeTarget)
    };

    struct Control;
    struct Global;
    struct Group;
    struct Region;

    /** Only the tree is built; the sampler loads it as its sample map. */
    explicit SfzImporter(const juce::File& sfzFile);

    /** Replaces the tree by the sample map; throws SfzParsingError. */
    juce::ValueTree importSfzFile(juce::ValueTree& sampleMap);

    /** The parsed sections as indented text. */
    juce::String toDebugString() const;

    /** Note number of a text: a note name ("C3" is 60, "C-2" is 0; -1 when
        none of 0..126 matches) or else the leading integer. */
    static int parseNoteNumber(const juce::String& text);

private:
    void parseFile();
    void parseLine(const juce::String& line, int lineIndex, int numLines);
    void parseOpcode(const juce::String& token);
    void copyInheritedOpcodes();
    void buildSampleMap(juce::ValueTree& sampleMap);

    [[noreturn]] void fail(const juce::String& message, int line) const;

    juce::File sfzFile;
    int lineNumber = 0;
    SfzOpcodeTarget::Ptr currentTarget;
    SfzOpcodeTarget::Ptr root;
};

} // namespace runa
