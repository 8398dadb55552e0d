#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** What the render tools say of the model banks the plug-in or the engine
    reads, in the same words from each: `player` names which plays them
    ("the plug-in", "the engine"). Checked with the product's own bank
    reader; messages go to stderr. */
class BankFolder
{
public:
    /** Why the folder named for the banks cannot be one: there is nothing
        there, it is a file (a bank names the folder it is in), it holds no
        ".qob" file. Empty when it can. */
    static juce::String check(const juce::File& banks);

    /** Warns of each bank of the folder the reader cannot read: with that
        instrument chosen the player plays without its sampled voice. */
    static void warnAboutUnreadable(const juce::File& banks, const char* player);

    /** The folder the banks are read from when none is named: the user's
        model folder where it holds "violin.qob", else the machine's. When
        neither does, warns naming both. */
    static juce::File findInstalled(const char* player);

    BankFolder() = delete;
};

} // namespace runa
