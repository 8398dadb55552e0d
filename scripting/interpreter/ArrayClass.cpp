/*
 * Implements the methods scripts call on arrays: searching, growing, removing, joining, sorting
 * and those that take a callback. The native methods find the array in the this-object and are
 * registered by name in the constructor; the callback methods also need the calling scope, so they
 * sit in a table of their own that findCallbackMethod() searches. Methods that grow an array ask
 * MemoryGuard for room first. Except for sort, the callback methods are small rules run by
 * iterate(), which calls the script through one CallbackInvoker. Sorts go through sortArray(),
 * which works on a copy and writes back at the end.
 */
#include "scripting/interpreter/ArrayClass.h"

#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/MemoryGuard.h"
#include "scripting/interpreter/Statement.h"
#include "scripting/interpreter/VarGraph.h"
#include "scripting/interpreter/VarKind.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace runa
{

using RootObject = RunaJavascriptEngine::RootObject;

namespace array_class_helpers
{
using Args = juce::var::NativeFunctionArgs;

static juce::var argument(const Args& a, int index)
{
    // A missing argument reads as void, so methods can ask for optional arguments without checking
    // the count.
    return index < a.numArguments ? a.arguments[index] : juce::var();
}

static const juce::Identifier& thisId()
{
    // Made once on first use, which spares looking up the pooled text again for each callback
    // method call.
    static const juce::Identifier id("this");
    return id;
}

//==============================================================================
// Native methods

static juce::var contains(const Args& a)
{
    if (auto* array = a.thisObject.getArray())
        return VarGraph::indexOf(*array, argument(a, 0)) >= 0;

    return false;
}

static juce::var indexOf(const Args& a)
{
    auto* array = a.thisObject.getArray();

    if (array == nullptr)
        return -1;

    const auto value = argument(a, 0);
    // A negative start counts as 0, and a start at or past the end skips the loop and gives -1.
    const int start = juce::jmax(0, VarKind::toInt(argument(a, 1)));
    const bool strict = VarKind::toInt(argument(a, 2)) != 0;
    const auto* elements = array->begin();

    for (int i = start; i < array->size(); ++i)
    {
        const auto& element = elements[i];
        // The quick comparison has three answers: positive for equal, zero for different, negative
        // for undecided. Only an undecided pair goes on to VarGraph, whose strict form also
        // requires the same type.
        const int quick = VarKind::plainEquals(element, value, strict);

        if (quick > 0 ||
            (quick < 0 && (strict ? VarGraph::equalsWithSameType(element, value) : VarGraph::equals(element, value))))
            return i;
    }

    return -1;
}

/** Moves the last numMoved elements to the place, the others from there on
    after them, as bytes: every kind of var can be moved so, where the
    toolkit moves an element at a time through var's own operations. */
static void moveLastTo(juce::Array<juce::var>& array, int place, int numMoved) noexcept
{
    const int size = array.size();

    // From size - numMoved on, the elements already stand where they should, so there is nothing
    // to move.
    if (place < 0 || place >= size - numMoved || numMoved <= 0)
        return;

    auto* elements = array.getRawDataPointer();
    constexpr int chunk = 64;
    // Raw bytes rather than vars, so no constructor or destructor runs on them. Each value is back
    // in exactly one slot at the end of a round, which keeps its ownership single.
    alignas(juce::var) unsigned char moved[chunk * sizeof(juce::var)];

    // the values moved go in chunks that the buffer holds
    for (int done = 0; done < numMoved;)
    {
        // With size 100, 70 elements to move and place 10, the first round takes 64 from index 30
        // to 10 and shifts the 20 others from 10 to 74. The second takes the last 6 from 94 to 74
        // and shifts the same 20 to 80.
        const int n = juce::jmin(chunk, numMoved - done);
        const int from = size - numMoved + done;
        const int to = place + done;
        std::memcpy(moved, static_cast<const void*>(elements + from), static_cast<size_t>(n) * sizeof(juce::var));
        std::memmove(static_cast<void*>(elements + to + n), static_cast<const void*>(elements + to),
                     static_cast<size_t>(from - to) * sizeof(juce::var));
        std::memcpy(static_cast<void*>(elements + to), moved, static_cast<size_t>(n) * sizeof(juce::var));
        done += n;
    }
}

static juce::var push(const Args& a)
{
    auto* array = a.thisObject.getArray();

    if (array == nullptr)
        return {};

    // Asked once for all arguments and before the first add, so a refusal here leaves the array
    // unchanged.
    MemoryGuard::makeRoomIn(*array, a.numArguments);

    for (int i = 0; i < a.numArguments; ++i)
        array->add(a.arguments[i]);

    return array->size();
}

static juce::var pushIfNotAlreadyThere(const Args& a)
{
    auto* array = a.thisObject.getArray();

    if (array == nullptr)
        return {};

    for (int i = 0; i < a.numArguments; ++i)
    {
        // Checked against the array as it has grown so far, so a value given twice is added once:
        // [1] with the arguments 2, 2 becomes [1, 2].
        if (VarGraph::indexOf(*array, a.arguments[i]) < 0)
        {
            MemoryGuard::makeRoomIn(*array);
            array->add(a.arguments[i]);
        }
    }

    return array->size();
}

static juce::var pop(const Args& a)
{
    auto* array = a.thisObject.getArray();

    if (array == nullptr || array->isEmpty())
        return {};

    // taken off without the toolkit's move into a smaller block
    const int last = array->size() - 1;
    juce::var value;
    // The swap leaves a void in the last slot and hands the value over without copying it, so
    // truncate() drops an empty element.
    VarKind::swap(value, array->getReference(last));
    MemoryGuard::truncate(*array, last);
    return value;
}

static juce::var insert(const Args& a)
{
    auto* array = a.thisObject.getArray();

    if (array == nullptr || a.numArguments < 2)
        return {};

    // The values go to the place in their order; a place outside the array
    // appends them.
    const int place = VarKind::toInt(argument(a, 0));
    // Read before the values are added, because the place is judged by the old length: on three
    // elements, places 3 and -1 both append.
    const int size = array->size();
    const int numValues = a.numArguments - 1;

    MemoryGuard::makeRoomIn(*array, numValues);

    for (int i = 1; i < a.numArguments; ++i)
        array->add(a.arguments[i]);

    // The values were appended first and are now moved as one block. Inserting x, y at 1 into [a,
    // b, c] gives [a, b, c, x, y] and then [a, x, y, b, c].
    if (place >= 0 && place < size)
        moveLastTo(*array, place, numValues);

    return {};
}

static juce::var remove(const Args& a)
{
    if (auto* array = a.thisObject.getArray())
    {
        // the others keep their order, moved down in one pass
        const auto value = argument(a, 0);
        auto* elements = array->getRawDataPointer();
        const int size = array->size();
        // Index of the next slot to fill; it never passes i. Removing 1 from [1, 2, 1, 3] swaps 2
        // into slot 0 and 3 into slot 1, and the array is then cut to two elements.
        int kept = 0;

        for (int i = 0; i < size; ++i)
        {
            const int quick = VarKind::plainEquals(value, elements[i], false);

            if (quick > 0 || (quick < 0 && VarGraph::equals(value, elements[i])))
                VarGraph::release(elements[i]);
            else
                VarKind::swap(elements[kept++], elements[i]);
        }

        MemoryGuard::truncate(*array, kept);
    }

    return {};
}

static juce::var removeElement(const Args& a)
{
    if (auto* array = a.thisObject.getArray())
    {
        const int index = VarKind::toInt(argument(a, 0));
        const int last = array->size() - 1;

        // A negative index or one past the end removes nothing.
        if (juce::isPositiveAndBelow(index, array->size()))
        {
            // the rest moved down as bytes, the element taken off the end
            auto* elements = array->getRawDataPointer();
            alignas(juce::var) unsigned char removed[sizeof(juce::var)];
            // The bytes are set aside, the tail closes the gap and the bytes go into the last
            // slot: removing index 1 of [a, b, c, d] gives [a, c, d, b]. Release and truncate then
            // see an ordinary last element, and no value is owned by two slots.
            std::memcpy(removed, static_cast<const void*>(elements + index), sizeof(juce::var));
            std::memmove(static_cast<void*>(elements + index), static_cast<const void*>(elements + index + 1),
                         static_cast<size_t>(last - index) * sizeof(juce::var));
            std::memcpy(static_cast<void*>(elements + last), removed, sizeof(juce::var));
            VarGraph::release(elements[last]);
            MemoryGuard::truncate(*array, last);
        }
    }

    return {};
}

static juce::var clear(const Args& a)
{
    if (auto* array = a.thisObject.getArray())
    {
        for (auto& element : *array)
            VarGraph::release(element);

        // Keeps the allocated block, so an array that is cleared and refilled need not allocate
        // again.
        array->clearQuick();
    }

    return {};
}

static juce::var reserve(const Args& a)
{
    if (auto* array = a.thisObject.getArray())
    {
        // only a hint: room the memory cannot give is not made
        const auto count = juce::jmax(static_cast<juce::int64>(0), VarKind::toInt64(argument(a, 0)));

        try
        {
            // The guard is asked for the additional elements, not the total: reserving 10 on an
            // array of 4 asks for 6. The array's size does not change.
            MemoryGuard::makeRoomIn(*array, count - array->size());
            array->ensureStorageAllocated(static_cast<int>(count));
        }
        catch (const std::bad_alloc&)
        {
        }
    }

    return {};
}

// Works in place and returns nothing to the script, unlike sortNatural(), which returns the array.
static juce::var reverse(const Args& a)
{
    if (auto* array = a.thisObject.getArray())
        std::reverse(array->begin(), array->end());

    return {};
}

// Appends the elements of each array argument to this array instead of making a new one; arguments
// that are not arrays are passed over.
static juce::var concat(const Args& a)
{
    auto* array = a.thisObject.getArray();

    if (array == nullptr)
        return {};

    // the whole result must fit, as for any other growth of an array
    auto total = static_cast<std::int64_t>(array->size());

    // Summed in 64 bits, so that large sizes cannot overflow before they are compared with the
    // largest int.
    for (int i = 0; i < a.numArguments; ++i)
        if (auto* other = a.arguments[i].getArray())
            total += other->size();

    // Tested before anything is appended, so the array is unchanged when this throws.
    if (total > std::numeric_limits<int>::max())
        throw juce::String(MemoryGuard::errorMessage);

    // The block of the whole result is made first; a copy of the array
    // itself is asked for while that block is held, as it is when made.
    MemoryGuard::makeRoomIn(*array, total - array->size());
    array->ensureStorageAllocated(static_cast<int>(total));

    for (int i = 0; i < a.numArguments; ++i)
    {
        if (auto* other = a.arguments[i].getArray())
        {
            // The array itself is read from a copy: it grows while it is read.
            if (other == array)
            {
                MemoryGuard::makeRoomFor(other->size(), sizeof(juce::var));
                const juce::Array<juce::var> copy(*other);
                array->addArray(copy);
            }
            else
            {
                array->addArray(*other);
            }
        }
    }

    return {};
}

static juce::var join(const Args& a)
{
    auto* array = a.thisObject.getArray();

    if (array == nullptr)
        return juce::String();

    const auto separator = argument(a, 0).toString();
    const auto* separatorBytes = separator.toRawUTF8();
    const auto separatorSize = std::strlen(separatorBytes);

    // The texts held and the separators tell most of the size before
    // anything is written; what other values write is counted as it goes.
    std::uint64_t numBytes = array->isEmpty() ? 0 : static_cast<std::uint64_t>(array->size() - 1) * separatorSize;

    // This is a lower bound, as values other than texts add nothing yet. For ["ab", 5, "c"] joined
    // by ", " it counts 4 separator bytes and 3 text bytes, while the result "ab, 5, c" has 8.
    for (const auto& element : *array)
        if (const char* text = VarKind::textOf(element))
            numBytes += std::strlen(text);

    // Refuses an oversized result before any memory is reserved for it.
    if (!MemoryGuard::canHoldText(numBytes))
        throw juce::String(MemoryGuard::errorMessage);

    // A string of the standard library: it throws when it cannot grow.
    std::string out;
    out.reserve(static_cast<size_t>(numBytes));

    // The bytes of each text go in one write, counted by strlen (a String's
    // bytes end at the first zero byte).
    for (int i = 0; i < array->size(); ++i)
    {
        if (i > 0)
            out.append(separatorBytes, separatorSize);

        const auto text = array->getReference(i).toString();
        const auto* bytes = text.toRawUTF8();
        const auto size = std::strlen(bytes);

        // Needed for each element in spite of the check above, because numbers and other values
        // were not in that count.
        if (out.size() + size > MemoryGuard::maximumTextBytes)
            throw juce::String(MemoryGuard::errorMessage);

        out.append(bytes, size);
    }

    return juce::String::fromUTF8(out.data(), static_cast<int>(out.size()));
}

static juce::var isArray(const Args& a)
{
    // Looks at the first argument and not at the this-object, so it can be asked about any value.
    return argument(a, 0).isArray();
}

//==============================================================================
// Sorting

/** A stable merge sort that stays inside the range whatever the comparison
    answers (a script comparator need not be consistent). */
template <typename Less>
static void stableSort(std::vector<juce::var>& items, Less&& less)
{
    const size_t n = items.size();
    constexpr size_t runLength = 12;

    // First sorts runs of 12 by insertion: 30 items give runs starting at 0, 12 and 24, the last
    // with 6 items.
    for (size_t lo = 0; lo < n; lo += runLength)
    {
        const size_t hi = std::min(n, lo + runLength);

        for (size_t i = lo + 1; i < hi; ++i)
        {
            auto x = std::move(items[i]);
            size_t j = i;

            // The bound is tested before the comparison, so j stops at the start of the run even
            // if the comparison always answers true. Equal items do not pass each other, which
            // keeps the sort stable.
            while (j > lo && less(x, items[j - 1]))
            {
                items[j] = std::move(items[j - 1]);
                --j;
            }

            items[j] = std::move(x);
        }
    }

    // A single run is already the whole result, so short arrays need no second buffer.
    if (n <= runLength)
        return;

    std::vector<juce::var> merged(n);

    // Merges neighbouring runs of doubling width. With 30 items, width 12 joins 0-11 with 12-23,
    // width 24 joins 0-23 with 24-29, and 48 ends the loop.
    for (size_t width = runLength; width < n; width *= 2)
    {
        for (size_t lo = 0; lo < n; lo += 2 * width)
        {
            // Both bounds are cut to n. A run without a partner, such as 24-29 at width 12, gets
            // mid and hi equal to 30 and is carried over as it is.
            const size_t mid = std::min(n, lo + width);
            const size_t hi = std::min(n, lo + 2 * width);
            size_t i = lo, j = mid, k = lo;

            while (i < mid && j < hi)
            {
                // The right item goes first only when it is strictly less; on a tie the left one
                // wins, which keeps the original order.
                if (less(items[j], items[i]))
                    merged[k++] = std::move(items[j++]);
                else
                    merged[k++] = std::move(items[i++]);
            }

            while (i < mid)
                merged[k++] = std::move(items[i++]);

            while (j < hi)
                merged[k++] = std::move(items[j++]);
        }

        // Each pass leaves its result in items, and the moved-from values in merged are
        // overwritten by the next pass.
        std::swap(items, merged);
    }
}

/** Sorts a copy of the array and puts the result back only when the whole
    sort succeeded, so a comparison that throws leaves the array as it was. */
template <typename Less>
static void sortArray(juce::Array<juce::var>& array, Less&& less)
{
    // A script comparator may touch the array while the sort runs. The sort does not see that, and
    // the write-back at the end replaces such changes.
    std::vector<juce::var> items(array.begin(), array.end());

    try
    {
        stableSort(items, less);
    }
    catch (const std::bad_alloc&)
    {
        // Caught ahead of the general case, since it is a std::exception too and would otherwise
        // be turned into a text error.
        throw;
    }
    catch (const std::exception& e)
    {
        // Other standard exceptions become a juce::String, the type this code throws for script
        // errors. A juce::String thrown by the comparison passes both handlers unchanged.
        throw juce::String(e.what());
    }

    array.clearQuick();
    array.addArray(items.data(), static_cast<int>(items.size()));
}

static juce::var sortNatural(const Args& a)
{
    // Compares the values' texts without regard to case and with digit runs taken as numbers, so
    // "item2" comes before "Item10".
    if (auto* array = a.thisObject.getArray())
        sortArray(*array, [](const juce::var& x, const juce::var& y)
                  { return x.toString().compareNatural(y.toString(), false) < 0; });

    return a.thisObject;
}

//==============================================================================
// Callback methods

/** Calls the callback of one callback-method call: one scope object (holding
    "this") and one scope serve every invocation. */
class CallbackInvoker
{
public:
    CallbackInvoker(const juce::var& callbackValue, const juce::var& thisArgument,
                    const RootObject::EvaluationScope& callingScope)
        : callback(callbackValue), scopeObject(new juce::DynamicObject()),
          scope(&callingScope, callingScope.root.get(), scopeObject.get())
    {
        functionObject = dynamic_cast<RootObject::FunctionObject*>(callback.getObject());
        inlineFunction = dynamic_cast<RootObject::InlineFunction::Object*>(callback.getObject());

        // Checked on construction, before any element is looked at, so a callback that is no
        // function is an error even for an empty array.
        if (functionObject == nullptr && inlineFunction == nullptr && !callback.isMethod())
            throw juce::String("not a function");

        VarGraph::assign(scopeObject->getProperties(), thisId(), thisArgument);

        if (inlineFunction != nullptr)
            inlineArguments.resize(static_cast<size_t>(juce::jmax(3, inlineFunction->getNumParameters())),
                                   juce::var::undefined());
    }

    ReleasingVar call(const juce::var& element, int index, const juce::var& array)
    {
        const juce::var args[] = {element, index, array};

        // Script functions and inline functions run inside the shared scope, whose scope object
        // supplies "this"; that is why the this-object in the arguments is left void.
        if (functionObject != nullptr)
            return functionObject->invoke(scope, scopeObject.get(), Args(juce::var(), args, 3));

        if (inlineFunction != nullptr)
        {
            std::copy(std::begin(args), std::end(args), inlineArguments.begin());
            // Passes on the declared number of parameters, so a function with one parameter gets
            // the element alone.
            return inlineFunction->performDynamically(scope, inlineArguments.data(),
                                                      inlineFunction->getNumParameters());
        }

        // A native function value gets the this-argument as its this-object.
        return callback.getNativeFunction()(Args(scopeObject->getProperty(thisId()), args, 3));
    }

private:
    // Keeps the function alive while the two raw pointers below refer to it.
    const juce::var callback;
    RootObject::FunctionObject* functionObject = nullptr;
    RootObject::InlineFunction::Object* inlineFunction = nullptr;
    std::vector<juce::var> inlineArguments;
    juce::DynamicObject::Ptr scopeObject;
    // Declared after scopeObject because it is constructed from its pointer, and members are
    // initialised in the order of declaration.
    RootObject::EvaluationScope scope;
};

/** Runs the callback for every element that is neither void nor undefined;
    the rule takes the result, the element, its index and the callback's
    value and returns false to stop. */
template <typename Rule>
static void iterate(juce::var& result, const Args& a, const RootObject::EvaluationScope& callingScope, Rule&& rule)
{
    // Shares ownership of the array, so it outlives a callback that drops the script's last
    // reference to it.
    const juce::var arrayValue(a.thisObject);
    auto* array = arrayValue.getArray();

    if (array == nullptr)
        return;

    CallbackInvoker invoker(argument(a, 0), argument(a, 1), callingScope);
    // Fixed before the first call, so elements the callback appends are not visited and a callback
    // that keeps pushing cannot prolong the loop.
    const int numElements = array->size();

    for (int i = 0; i < numElements; ++i)
    {
        // The callback may have shortened the array: missing elements read as void.
        const juce::var element((*array)[i]);

        // Skipped elements keep their index: for [5, undefined, 7] the callback sees the indices 0
        // and 2.
        if (element.isVoid() || element.isUndefined())
            continue;

        if (!rule(result, element, i, invoker.call(element, i, arrayValue)))
            break;
    }
}

// The result is written only on a match, and the first match ends the loop; otherwise it keeps the
// value it came with.
static void find(juce::var& result, const Args& a, const RootObject::EvaluationScope& s)
{
    iterate(result, a, s,
            [](juce::var& r, const juce::var& element, int, const juce::var& returned)
            {
                if (!static_cast<bool>(returned))
                    return true;

                r = element;
                return false;
            });
}

// Reports the position in the array, so skipped void or undefined elements still count.
static void findIndex(juce::var& result, const Args& a, const RootObject::EvaluationScope& s)
{
    iterate(result, a, s,
            [](juce::var& r, const juce::var&, int index, const juce::var& returned)
            {
                if (!static_cast<bool>(returned))
                    return true;

                r = index;
                return false;
            });
}

static void some(juce::var& result, const Args& a, const RootObject::EvaluationScope& s)
{
    iterate(result, a, s,
            [](juce::var& r, const juce::var&, int, const juce::var& returned)
            {
                // Overwritten at each call, so the last answer stands: true from the element that
                // stopped the loop, or false when all visited elements failed. With no element
                // visited, nothing is written.
                r = static_cast<bool>(returned);
                return !static_cast<bool>(returned);
            });
}

static void every(juce::var& result, const Args& a, const RootObject::EvaluationScope& s)
{
    iterate(result, a, s,
            [](juce::var& r, const juce::var&, int, const juce::var& returned)
            {
                // The mirror image of some(): the first false answer stops the loop and remains
                // the result.
                r = static_cast<bool>(returned);
                return static_cast<bool>(returned);
            });
}

static void map(juce::var& result, const Args& a, const RootObject::EvaluationScope& s)
{
    iterate(result, a, s,
            [](juce::var& r, const juce::var&, int, const juce::var& returned)
            {
                // The array is made when the first value arrives, so the result stays untouched if
                // no element is visited. Skipped elements leave no gap: [1, undefined, 3] maps to
                // two values.
                if (!r.isArray())
                    r = juce::Array<juce::var>();

                auto* results = r.getArray();
                MemoryGuard::makeRoomIn(*results);
                results->add(returned);
                return true;
            });
}

static void filter(juce::var& result, const Args& a, const RootObject::EvaluationScope& s)
{
    iterate(result, a, s,
            [](juce::var& r, const juce::var& element, int, const juce::var& returned)
            {
                // Made before the answer is tested, so a filter that rejects all visited elements
                // yields an empty array.
                if (!r.isArray())
                    r = juce::Array<juce::var>();

                if (static_cast<bool>(returned))
                {
                    auto* results = r.getArray();
                    MemoryGuard::makeRoomIn(*results);
                    results->add(element);
                }

                return true;
            });
}

static void forEach(juce::var& result, const Args& a, const RootObject::EvaluationScope& s)
{
    iterate(result, a, s, [](juce::var&, const juce::var&, int, const juce::var&) { return true; });
}

static void sort(juce::var& result, const Args& a, const RootObject::EvaluationScope& callingScope)
{
    const juce::var arrayValue(a.thisObject);
    // Set before the early returns below, so the script gets its this-object back whether or not
    // anything was sorted.
    result = arrayValue;
    auto* array = arrayValue.getArray();

    if (array == nullptr)
        return;

    const auto comparator = argument(a, 0);

    if (!comparator.isObject())
    {
        // Without a comparator object the default order applies, which throws for arrays and
        // objects; the array then stays as it was.
        sortArray(*array, [](const juce::var& x, const juce::var& y)
                  { return RootObject::ArrayClass::compareElements(x, y) < 0; });
        return;
    }

    auto* functionObject = dynamic_cast<RootObject::FunctionObject*>(comparator.getObject());
    auto* inlineFunction = dynamic_cast<RootObject::InlineFunction::Object*>(comparator.getObject());

    // Any other object orders nothing, so the order stays.
    if (functionObject == nullptr && inlineFunction == nullptr)
        return;

    // One scope object and one scope serve all comparisons of this sort, as CallbackInvoker does
    // for the other methods.
    juce::DynamicObject::Ptr scopeObject(new juce::DynamicObject());
    const RootObject::EvaluationScope scope(&callingScope, callingScope.root.get(), scopeObject.get());
    const juce::var zero(0);

    sortArray(*array,
              [&](const juce::var& x, const juce::var& y)
              {
                  const juce::var args[] = {x, y};
                  const auto order = functionObject != nullptr
                                         ? functionObject->invoke(scope, scopeObject.get(), Args(juce::var(), args, 2))
                                         : inlineFunction->performDynamically(scope, args, 2);
                  // Only a negative answer means less. Zero and positive answers are treated
                  // alike, and the sort then keeps the two items in their present order.
                  return order < zero;
              });
}

struct CallbackMethodEntry
{
    const char* name;
    RootObject::ArrayClass::CallbackMethod handler;
};

// The fixed table, in its order.
static const CallbackMethodEntry callbackMethods[] = {
    {"find", find},     {"findIndex", findIndex}, {"some", some},   {"map", map},
    {"filter", filter}, {"forEach", forEach},     {"every", every}, {"sort", sort},
};

} // namespace array_class_helpers

//==============================================================================
RootObject::ArrayClass::ArrayClass()
{
    namespace helpers = array_class_helpers;

    // Native functions receive their arguments but no calling scope. The names in callbackMethods
    // are therefore not registered here and have to be looked up through findCallbackMethod().
    setMethod("contains", helpers::contains);
    setMethod("indexOf", helpers::indexOf);
    setMethod("push", helpers::push);
    setMethod("pushIfNotAlreadyThere", helpers::pushIfNotAlreadyThere);
    setMethod("pop", helpers::pop);
    setMethod("insert", helpers::insert);
    setMethod("remove", helpers::remove);
    setMethod("removeElement", helpers::removeElement);
    setMethod("clear", helpers::clear);
    setMethod("reserve", helpers::reserve);
    setMethod("reverse", helpers::reverse);
    setMethod("concat", helpers::concat);
    setMethod("join", helpers::join);
    setMethod("isArray", helpers::isArray);
    setMethod("sortNatural", helpers::sortNatural);
}

RootObject::ArrayClass::~ArrayClass() = default;

RootObject::ArrayClass::CallbackMethod RootObject::ArrayClass::findCallbackMethod(const juce::Identifier& name) noexcept
{
    using array_class_helpers::callbackMethods;
    constexpr auto numMethods = std::size(callbackMethods);

    // compared as identifiers: by their pooled texts' addresses
    static const auto names = []
    {
        // Built on the first call and kept in the table's order, so one index serves both the
        // names and the handlers.
        std::array<juce::Identifier, numMethods> ids;

        for (size_t i = 0; i < numMethods; ++i)
            ids[i] = callbackMethods[i].name;

        return ids;
    }();

    for (size_t i = 0; i < numMethods; ++i)
        if (names[i] == name)
            return callbackMethods[i].handler;

    // Null tells the caller that the name is no callback method, as for "push", which is
    // registered in the constructor.
    return nullptr;
}

// Gives a negative, zero or positive order for the default sort. Numbers, bools and undefined are
// compared by value; other pairs either count as equal or throw.
int RootObject::ArrayClass::compareElements(const juce::var& a, const juce::var& b)
{
    auto isNumericLike = [](const juce::var& v)
    { return v.isDouble() || v.isInt() || v.isInt64() || v.isBool() || v.isUndefined(); };

    // Compares instead of subtracting, so values far apart cannot overflow. NaN gives -1 on either
    // side, an inconsistency that stableSort() tolerates.
    auto order = [](auto x, auto y) { return x == y ? 0 : (x > y ? 1 : -1); };

    if (isNumericLike(a) && isNumericLike(b))
    {
        // One double is enough to compare both as doubles: 1 against 1.5 gives -1, where comparing
        // as integers would lose the fraction.
        if (a.isDouble() || b.isDouble())
            return order(static_cast<double>(a), static_cast<double>(b));

        // 64-bit values keep their full range.
        if (a.isInt64() || b.isInt64())
            return order(VarKind::toInt64(a), VarKind::toInt64(b));

        return order(VarKind::toInt(a), VarKind::toInt(b));
    }

    auto isEmpty = [](const juce::var& v) { return v.isVoid() || v.isUndefined(); };

    // A left value that is neither array nor object counts as equal, so the default sort leaves
    // ["b", "a"] in its order.
    if ((isEmpty(a) && isEmpty(b)) || !(a.isArray() || a.isObject()))
        return 0;

    // Reached when the left value is an array or object, whatever the right one is.
    throw juce::String("Can't compare arrays or objects");
}

void RunaJavascriptEngine::RootObject::ArrayClass::sortBounded(
    juce::Array<juce::var>& array, const std::function<bool(const juce::var&, const juce::var&)>& less)
{
    // Gives callers with a comparison of their own the same guarantees: the sort stays in range
    // even if the answers contradict each other, and the array is unchanged if the comparison
    // throws.
    array_class_helpers::sortArray(array, less);
}

} // namespace runa
