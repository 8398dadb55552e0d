#pragma once

#include <string>

namespace juce
{
class File;
} // namespace juce

namespace quarnorvel
{

/** The nineteen instruments of the sampled voice, by the file stem of their
    model bank ("<stem>.qob" in the model folder), and where that folder is. */
class InstrumentTable
{
public:
    static constexpr int numInstruments = 19;

    /** "violin", "viola", ... "tuba", index 0 to 18. */
    static const char* const stems[numInstruments];

    /** The stem of an index; null outside 0..18. */
    static const char* getStem(int index) noexcept;

    /** The model folder as UTF-8 text: <user application data>/Quarn Weald/
        QuarnOrvel when it holds "violin.qob", else the machine-wide
        application-data folder's QuarnOrvel folder, taken without testing. */
    static std::string chooseModelFolder();

    /** The same with the two application-data folders given (for tests and
        tools that keep their banks elsewhere). */
    static std::string chooseModelFolder(const juce::File& userApplicationData,
                                         const juce::File& commonApplicationData);
};

} // namespace quarnorvel
