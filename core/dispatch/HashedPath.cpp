/*
 * Splits a dotted text into four hashed keys that point into the path's own copy of that text, and
 * compares paths component by component. Parsing starts from four wildcards and overwrites only
 * the components it finds, so a short path covers everything below it.
 */
#include "core/dispatch/HashedPath.h"

#include <juce_core/juce_core.h>

namespace runa
{
namespace dispatch
{

HashedPath::HashedPath() noexcept
{
    for (auto& c : components)
        c = HashedCharPtr::wildcard();
}

HashedPath::HashedPath(const CharPtr& pathText) : HashedPath()
{
    text.append(pathText.get(), pathText.length());
    parse();
}

HashedPath::HashedPath(const HashedPath& other)
{
    copyFrom(other);
}

HashedPath& HashedPath::operator=(const HashedPath& other)
{
    if (this != &other)
        copyFrom(other);

    return *this;
}

void HashedPath::copyFrom(const HashedPath& other)
{
    // The text has to be copied first, because the components below are rebuilt as offsets into
    // this path's own buffer. Self-stored wildcards and empty keys lie outside the text and are
    // copied as keys.
    text = other.text;

    for (int i = 0; i < NumComponents; ++i)
    {
        const auto& c = other.components[i];
        const bool pointsIntoText = c.length() > 0 && c.get() >= other.text.data() && c.get() < other.text.end();

        if (pointsIntoText)
            components[i] = HashedCharPtr(text.data() + (c.get() - other.text.data()), c.length());
        else
            components[i] = c;
    }
}

bool HashedPath::matches(const HashedPath& other) const noexcept
{
    for (int i = 0; i < NumComponents; ++i)
        if (!components[i].matches(other.components[i]))
            return false;

    return true;
}

juce::String HashedPath::toString() const
{
    return text.toString();
}

void HashedPath::parse()
{
    const char* p = text.data();
    const auto n = text.length();

    if (n > 0 && p[0] == '.')
        throw juce::Result::fail("expected token");

    auto makeKey = [&](std::size_t start, std::size_t end) { return HashedCharPtr(p + start, end - start); };

    int numTaken = 0;
    std::size_t start = 0;
    std::size_t i = 0;

    while (i < n && numTaken < NumComponents)
    {
        const char c = p[i];

        if (c == '.')
        {
            // Two dots in a row give an empty key here, and an empty key matches nothing, not even
            // a wildcard.
            components[numTaken++] = makeKey(start, i);
            start = ++i;
        }
        else if (c == '*')
        {
            // Characters before the star in the same component are dropped: "ab*.x" gives a
            // wildcard, then "x".
            components[numTaken++] = HashedCharPtr::wildcard();

            if (i + 1 < n && p[i + 1] != '.')
                throw juce::Result::fail("expected '.'");

            // Steps over the star and its dot. After a final star this lands beyond the end, and
            // the start < n test below then adds nothing.
            i += 2;
            start = i;
        }
        else
        {
            ++i;
        }
    }

    // Takes the last component, which no dot closes: for "a.b" the loop stores "a" and this stores
    // "b". After a trailing dot start equals n, so that component stays a wildcard.
    if (numTaken < NumComponents && start < n)
        components[numTaken] = makeKey(start, n);
}

} // namespace dispatch
} // namespace runa
