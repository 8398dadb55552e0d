/*
 * Builds random value trees and their binary form for tests, taking every random choice from the
 * generator passed in.
 */
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace runa::test
{

// Gives 1 to maxLength characters, so never an empty text; maxLength must be positive. Some
// characters lie outside ASCII, so the UTF-8 form can be longer than the count.
inline juce::String makeRandomText(juce::Random& random, int maxLength)
{
    static const juce::juce_wchar characters[] = {'a', 'Z', '0', '_', '-', ':', ' ', 0xe4, 0x3b1, 0x1f3bb};
    juce::String text;

    for (int i = 1 + random.nextInt(maxLength); --i >= 0;)
        text += juce::String::charToString(characters[random.nextInt(juce::numElementsInArray(characters))]);

    return text;
}

/** A value of any var type the binary form holds: int, int64, bool, double, string, array, binary, undefined,
    void. */
inline juce::var makeRandomVar(juce::Random& random, int depth)
{
    // Below depth 3 there are nine choices, the ninth being an array. From depth 3 on only cases 0
    // to 7 remain, which ends the recursion.
    switch (random.nextInt(depth < 3 ? 9 : 8))
    {
    case 0:
        return random.nextInt();
    case 1:
        return random.nextInt64();
    case 2:
        return random.nextBool();
    case 3:
        return random.nextDouble() * 1.0e6 - 5.0e5;
    case 4:
        return makeRandomText(random, 40);
    case 5:
    {
        juce::MemoryBlock block(static_cast<size_t>(random.nextInt(64)));
        random.fillBitsRandomly(block.getData(), block.getSize());
        return block;
    }
    case 6:
        return juce::var::undefined();
    case 7:
        return {};
    default:
    {
        juce::Array<juce::var> elements;

        for (int i = random.nextInt(5); --i >= 0;)
            elements.add(makeRandomVar(random, depth + 1));

        return elements;
    }
    }
}

/** A randomly nested tree with random properties. */
inline juce::ValueTree makeRandomTree(juce::Random& random, int depth = 0)
{
    juce::ValueTree tree(juce::Identifier("T" + makeRandomText(random, 12)));

    // Draws up to five properties; a repeated name overwrites the earlier value.
    for (int i = random.nextInt(6); --i >= 0;)
        tree.setProperty(juce::Identifier("p" + makeRandomText(random, 10)), makeRandomVar(random, 0), nullptr);

    // Trees at depths 0 to 4 get up to four children each and those at depth 5 none, so there are
    // at most six levels.
    if (depth < 5)
        for (int i = random.nextInt(5); --i >= 0;)
            tree.appendChild(makeRandomTree(random, depth + 1), nullptr);

    return tree;
}

/** The tree in JUCE's binary form. */
inline juce::MemoryBlock toBinary(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream(stream);
    return stream.getMemoryBlock();
}

} // namespace runa::test
