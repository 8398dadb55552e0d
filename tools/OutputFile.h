#pragma once

#include "tools/SignalCleanup.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace runa
{

/** A file a tool writes, which shows only once it is whole: it is written as
    a hidden temporary file beside it, which a failure, the end of the
    object or a signal (SignalCleanup) removes, and commit() renames that
    over it. Until then what was there stays as it was. */
class OutputFile
{
public:
    explicit OutputFile(const juce::File& target);
    ~OutputFile();

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const juce::File& getTarget() const noexcept { return target; }

    /** Why no file can be written under the name: its folder is missing
        ("cannot write \"/a/out.wav\": there is no folder \"/a\"") or it
        names a folder; empty when the folder is there. */
    static juce::String checkTarget(const juce::File& target);

    /** The words for the errno of a failed write, seek or closing, the
        cause first where a user meets it ("the disk is full (No space left
        on device)"). */
    static juce::String describeWriteError(int error);

    /** Creates the temporary file. False, with an error that names the
        target's folder and the cause, when no file can be made there. */
    bool create(juce::String& error);

    /** A stream that writes the temporary file from its start, unbuffered;
        its end makes the file's bytes reach the disk (fsync) and closes it.
        Its failed writes, seeks, syncs and closing are kept for commit().
        Call create() first. */
    std::unique_ptr<juce::OutputStream> createStream();

    /** What the first failed write, seek or closing of its streams met
        ("writing \"out.wav\" failed: No space left on device"); empty while
        none failed. */
    juce::String getWriteError() const;

    /** Puts the temporary file in the target's place; its streams must be
        gone. False, with the error (the disk full, the file too large, ...),
        when a write failed or the file cannot take the target's place; the
        temporary file is removed then. */
    bool commit(juce::String& error);

    /** The bytes as the whole file: created, written and committed; false
        with the error of the step that failed, the target as it was. */
    static bool writeWhole(const juce::File& target, const void* data, size_t numBytes, juce::String& error);

private:
    struct State;

    void removeTemporary();

    juce::File target;
    juce::File temporary;
    std::shared_ptr<State> state;
    std::optional<SignalCleanup::Remove> removeOnSignal;
};

} // namespace runa
