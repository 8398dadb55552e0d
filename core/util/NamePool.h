#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace runa
{

/** Puts texts into the toolkit's pool of identifier texts (juce::StringPool,
    behind every juce::Identifier) at a cost that does not grow with the
    pool's size, and makes identifiers of them that equal those
    juce::Identifier makes of the same texts, before and after.

    The toolkit keeps the pool as one sorted array and inserts a new text in
    place, moving every text after it: n new names cost about n² moves (an
    object of a million keys computed by a script took minutes). This class
    keeps that array sorted as the toolkit searches it, with free slots
    spread through it; a free slot holds the text before it once more (the
    same shared text, so a search that meets it finds that text, and the
    toolkit's own inserts and searches go on working). A new text takes a
    free slot near its place; where there is none, the smallest stretch
    around it with room enough is spread out again, and the whole array when
    no stretch has (a packed-memory array): a new name costs O(log² n) moves.
    Names that come in rising or falling order (keys counted up) are told by
    the name put before them: the room of a leaf, and half the room of a
    spread stretch, goes to the side they go to, so that each takes a slot
    without a shift. Texts are compared by their bytes where that gives the
    toolkit's order.

    Texts placed here are held once more by the class, so that the toolkit's
    garbage collection, which takes out an unused text with a move of the
    rest of the array, passes them by. Texts nothing else holds are taken out
    in one pass instead: when the array grows, at a put at least 30 s after
    the last such pass, and by collectGarbage(). A pass also sets the
    toolkit's collection back by its interval. Before a full leaf is spread,
    the texts of that leaf nothing else holds give their slots up (a few
    slots looked at a put at most, over all), so that names let go of at
    once cost the same whatever the pool holds.

    The class grows the array's block itself and keeps it when a pass leaves
    fewer slots (the toolkit's own resizing goes on with a null block when
    the allocator refuses); a new name that would need a larger block than
    can be had, or a pass over the whole array for too few names, is
    refused.

    The pool's members are private: the class reads them by the layout of
    the toolkit version it is built with, checked when first used; where
    that check fails every call goes to juce::Identifier. Any thread may ask:
    the work is done under the pool's own lock.
*/
struct NamePool
{
    /** The pool's identifier of the text; the null identifier for an empty
        text. Throws std::bad_alloc when the text or the pool cannot grow,
        leaving the pool as it was. */
    static juce::Identifier get(const juce::String& text);

    /** Takes every text nothing outside the pool holds out of it, in one
        pass. */
    static void collectGarbage();

    struct Statistics
    {
        /** Slots of the pool's array written so far by the class (shifts,
            spreads and rebuilds): the cost of its puts. */
        std::uint64_t slotsMoved = 0;
        /** Slots of the pool's array walked by passes over the whole array,
            those that ended in a refusal too. */
        std::uint64_t slotsRebuilt = 0;
        /** Texts the class put into the pool that it still holds. */
        std::int64_t textsPlaced = 0;
        /** Slots of the pool's array, free ones included. */
        int slots = 0;
    };

    static Statistics getStatistics();

    /** True when the pool's layout is the expected one, so that names go
        through the class. */
    static bool isActive();
};

} // namespace runa
