#pragma once

#include "tests/TemporaryFolder.h"
#include <juce_core/juce_core.h>

#include <random>

namespace runa::test
{

inline juce::String makeRandomLetters(juce::Random& random, int length)
{
    juce::String text;
    text.preallocateBytes(static_cast<size_t>(length));

    for (int i = 0; i < length; ++i)
        text += juce::String::charToString(static_cast<juce::juce_wchar>('a' + random.nextInt(26)));

    return text;
}

inline juce::MemoryBlock makeRandomBytes(juce::Random& random, size_t size)
{
    juce::MemoryBlock block(size);
    random.fillBitsRandomly(block.getData(), size);
    return block;
}

/** Text of random words from a small vocabulary: compressible, and good for training. */
inline juce::String makeRandomWords(juce::Random& random, int numWords)
{
    static const char* const words[] = {
        "<Sample ",   "Root=\"",          "LoKey=",          "HiKey=",         "Volume=", "\"/>\n", "gain ",
        "attack ",    "release ",         "function ",       "var ",           "return ", "{ ",     "} ",
        "Processor ", "ChildProcessors ", "Bypassed=\"0\" ", "ID=\"Strings\" "};
    juce::MemoryOutputStream text;

    for (int i = 0; i < numWords; ++i)
        text << words[random.nextInt(juce::numElementsInArray(words))] << random.nextInt(128) << " ";

    return text.toString();
}

/** A folder for the files of one test, removed with everything in it. The
    name is unique across the test processes that CTest runs side by side. */
struct TemporaryFolder
{
    TemporaryFolder() : folder(uniqueTempFolder("runa_compression_test")) { folder.createDirectory(); }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    juce::File operator[](const char* relativePath) const { return folder.getChildFile(relativePath); }

    juce::File folder;
};

} // namespace runa::test
