/*
 * Checks a reference-counted sample buffer from two sides: directly through its C++ calls, and
 * through scripts that reach it by a global named Buffer. The C++ tests build buffers with
 * counting(), point them at foreign memory or at ranges of other buffers, then compare samples,
 * pointers and reference counts to show who shares storage and who keeps it alive. The script
 * tests run code in a fixture's engine, turn results into text with textOf() and compare that with
 * tables. Script variables last for a whole test, so several tables depend on earlier runs or on
 * the order of their rows.
 */
#include "modules/dsp/VariantBuffer.h"

#include "tests/scripting/interpreter/ScriptEngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace juce
{
namespace
{

/** A buffer of n samples holding 0, 1, 2, ... */
VariantBuffer::Ptr counting(int n)
{
    VariantBuffer::Ptr b = new VariantBuffer(n);

    for (int i = 0; i < n; ++i)
        b->setSample(i, static_cast<float>(i));

    return b;
}

// Copies through the read pointer, which is null for an empty buffer; the loop then makes no pass
// and the pointer is never read.
std::vector<float> samplesOf(const VariantBuffer& b)
{
    std::vector<float> v;

    for (int i = 0; i < b.getNumSamples(); ++i)
        v.push_back(b.getReadPointer()[i]);

    return v;
}

TEST(VariantBuffer, ForeignDataIsReferredToNotCopied)
{
    float data[4] = {0.0f, 0.5f, 1.0f, -0.25f};

    struct Case
    {
        float* data;
        int size;
        int expectedSize;
    };

    // A null pointer, a zero size and a negative size must each end as size 0, even when the other
    // argument looks usable, such as null with size 4.
    for (const auto& c :
         {Case{data, 4, 4}, Case{data + 1, 2, 2}, Case{nullptr, 4, 0}, Case{data, 0, 0}, Case{data, -3, 0}})
    {
        VariantBuffer::Ptr fromConstructor = new VariantBuffer(c.data, c.size);
        // Starts with 8 samples of its own, so that the call is tested as a replacement: a null or
        // empty reference has to drop the old content, not leave it in place.
        VariantBuffer::Ptr fromCall = counting(8);
        fromCall->referToData(c.data, c.size);

        for (auto* b : {fromConstructor.get(), fromCall.get()})
        {
            // The size is asserted first because the pointer and text checks below depend on which
            // of the two outcomes applies.
            ASSERT_EQ(b->getNumSamples(), c.expectedSize) << c.size;

            if (c.expectedSize == 0)
            {
                EXPECT_EQ(b->getReadPointer(), nullptr);
                EXPECT_THROW(b->getSample(0), String);
                EXPECT_EQ(b->toDebugString(), "Buffer (size: 0)");
            }
            else
            {
                EXPECT_EQ(b->getReadPointer(), c.data);
            }
        }
    }

    // Writes go both ways here: the view changes data[1], and a later change of data[3] shows up
    // in the view, which a copy would miss.
    VariantBuffer view(data, 4);
    view.setSample(1, 0.75f);
    EXPECT_FLOAT_EQ(data[1], 0.75f);
    data[3] = 2.0f;
    EXPECT_DOUBLE_EQ(static_cast<double>(view.getSample(3)), 2.0);
    // The text reflects the samples as they are now, 0, 0.75, 1 and 2: the squares add up to
    // 5.5625, a quarter of that is 1.3906, and its root is 1.179.
    EXPECT_EQ(view.toDebugString(), "Buffer (size: 4), Max: 2.000, RMS: 1.179");
}

TEST(VariantBuffer, RangeReferencesAreClampedIntoTheOtherBuffer)
{
    struct Case
    {
        int offset;
        int count;
        int expectedStart;
        int expectedSize;
    };

    // A negative count means everything up to the end, so offset 4 with -1 gives 6 of 10 samples.
    // A negative offset becomes 0, and a count that runs past the end is cut: offset 8 with count
    // 5 leaves samples 8 and 9. An offset at or beyond the end gives an empty buffer.
    const Case cases[] = {
        {0, -1, 0, 10}, {4, -1, 4, 6}, {4, 3, 4, 3},   {-5, 2, 0, 2},    {8, 5, 8, 2},
        {3, 0, 3, 0},   {10, 1, 0, 0}, {12, -1, 0, 0}, {0, 1000, 0, 10}, {9, -7, 9, 1},
    };

    for (const auto& c : cases)
    {
        auto other = counting(10);
        VariantBuffer::Ptr fromConstructor = new VariantBuffer(other.get(), c.offset, c.count);
        VariantBuffer::Ptr fromCall = new VariantBuffer(3);
        fromCall->referToBuffer(other.get(), c.offset, c.count);

        for (auto* b : {fromConstructor.get(), fromCall.get()})
        {
            ASSERT_EQ(b->getNumSamples(), c.expectedSize) << c.offset << ", " << c.count;

            if (c.expectedSize > 0)
            {
                // Pointer equality proves that the range is shared. The last sample then checks
                // the far end: for offset 4 and count 3 it is sample 6, which holds 6.
                EXPECT_EQ(b->getReadPointer(), other->getReadPointer() + c.expectedStart);
                EXPECT_FLOAT_EQ(b->getReadPointer()[c.expectedSize - 1],
                                static_cast<float>(c.expectedStart + c.expectedSize - 1));
            }
        }
    }
}

TEST(VariantBuffer, RangeViewSharesAndKeepsTheOtherBuffer)
{
    auto other = counting(6);
    // The plain pointer adds no reference, so the counts below come from the two smart pointers
    // and the view alone. It stays usable after other is cleared only because the view holds the
    // buffer.
    auto* raw = other.get();
    VariantBuffer::Ptr view = new VariantBuffer(raw, 2, 3);
    EXPECT_EQ(raw->getReferenceCount(), 2);

    view->setSample(0, 9.0f);
    EXPECT_FLOAT_EQ(raw->getReadPointer()[2], 9.0f);
    other = nullptr;

    // the view is now the only holder of the other buffer
    EXPECT_EQ(raw->getReferenceCount(), 1);
    EXPECT_EQ(samplesOf(*view), (std::vector<float>{9.0f, 3.0f, 4.0f}));

    auto replacement = counting(2);
    view->referToBuffer(replacement.get(), 0);
    // One reference belongs to the local pointer and one to the view, so re-pointing has to take
    // hold of the new buffer.
    EXPECT_EQ(replacement->getReferenceCount(), 2);
    EXPECT_EQ(samplesOf(*view), (std::vector<float>{0.0f, 1.0f}));

    view->referToData(nullptr, 0);
    EXPECT_EQ(replacement->getReferenceCount(), 1);
    EXPECT_EQ(view->getNumSamples(), 0);

    // The view is pointed at a real buffer again first, so that the null call that follows has a
    // reference to give up.
    view->referToBuffer(replacement.get(), 1);
    view->referToBuffer(nullptr, 0);
    EXPECT_EQ(view->getNumSamples(), 0);
    EXPECT_EQ(replacement->getReferenceCount(), 1);
}

TEST(VariantBuffer, ReferringIntoItselfNarrowsWithoutACycle)
{
    auto b = counting(8);
    b->referToBuffer(b.get(), 2, 3);
    // A count of 1 shows that the buffer holds no reference to itself; with one, the count could
    // never reach zero and the buffer would never be freed.
    EXPECT_EQ(b->getReferenceCount(), 1);
    EXPECT_EQ(samplesOf(*b), (std::vector<float>{2.0f, 3.0f, 4.0f}));

    // a buffer re-pointed into a view of itself keeps its own samples
    auto owner = counting(8);
    VariantBuffer::Ptr view = new VariantBuffer(owner.get(), 4);
    owner->referToBuffer(view.get(), 1, 2);
    // The view depends on the owner's old samples while the owner now points into the view's
    // range. If each held the other as an object, neither would be freed, so the view's count must
    // stay at 1. Offset 1 counts from the view's start at 4, which makes the owner's samples 5 and
    // 6.
    EXPECT_EQ(view->getReferenceCount(), 1);
    EXPECT_EQ(samplesOf(*owner), (std::vector<float>{5.0f, 6.0f}));
    EXPECT_EQ(samplesOf(*view), (std::vector<float>{4.0f, 5.0f, 6.0f, 7.0f}));

    // foreign data inside the current samples stays valid as well
    auto whole = counting(8);
    // The pointer lies inside the storage that this call replaces. If the old samples were
    // released with nothing else holding them, samples 6 and 7 would be read from freed memory.
    whole->referToData(whole->getWritePointer() + 6, 2);
    EXPECT_EQ(samplesOf(*whole), (std::vector<float>{6.0f, 7.0f}));
}

TEST(VariantBuffer, IndexErrorsNameTheBufferAndTheAccess)
{
    float data[4] = {0.0f, 0.5f, 1.0f, -0.25f};
    VariantBuffer b(data, 4);
    // The start of each message is the buffer's debug text. No access in the table succeeds, so
    // the samples, and with them the maximum and RMS, stay the same for every row.
    const String prefix = "Buffer (size: 4), Max: 1.000, RMS: 0.573 Error: Invalid ";

    struct Case
    {
        std::function<void()> access;
        String expected;
    };

    const Case cases[] = {
        {[&] { b.getSample(4); }, prefix + "get sample index: 4"},
        {[&] { b.getSample(-1); }, prefix + "get sample index: -1"},
        {[&] { b.setSample(4, 1.0f); }, prefix + "set sample index: 4"},
        {[&] { b.sampleRef(-1); }, prefix + "sample index: -1"},
    };

    for (const auto& c : cases)
    {
        // Stays empty if nothing is thrown, so a missing error fails the comparison too.
        String message;

        try
        {
            c.access();
        }
        catch (const String& m)
        {
            message = m;
        }

        EXPECT_EQ(message, c.expected);
    }

    // Infinity and NaN are stored as 0, so sample 1 loses its 0.5 and sample 2 its 1.
    b.setSample(1, std::numeric_limits<float>::infinity());
    b.setSample(2, std::nanf(""));
    EXPECT_EQ(samplesOf(b), (std::vector<float>{0.0f, 0.0f, 0.0f, -0.25f}));
}

TEST(VariantBuffer, ViewsKeepTheStorageTheyPointInto)
{
    // a buffer that gets other samples while views of its own are alive
    for (int variant = 0; variant < 3; ++variant)
    {
        auto owner = counting(6);
        VariantBuffer::Ptr view = new VariantBuffer(owner.get(), 2, 3);
        float foreign[2] = {7.0f, 8.0f};

        // The temporary from counting(2) is gone at the end of its statement, so the owner must
        // take its own reference during the call. In all three variants the old six samples
        // survive only through the view.
        if (variant == 0)
            owner->referToData(foreign, 2);
        else if (variant == 1)
            owner->referToBuffer(counting(2).get(), 0);
        else
            ASSERT_TRUE(owner->fromBase64("Buffer4....f+."));

        EXPECT_EQ(samplesOf(*view), (std::vector<float>{2.0f, 3.0f, 4.0f})) << variant;
        view->setSample(0, 9.0f);
        // The view's write must not reach the owner's new samples, which shows that the two no
        // longer share storage.
        EXPECT_NE(owner->getReadPointer()[0], 9.0f) << variant;
    }
}

/** A script engine with the global "Buffer" that script processors register. */
class BufferScript : public runa::testing_helpers::ScriptEngineFixture
{
protected:
    // The argument is the number of pooled views that referTo can hand out at once; the last test
    // uses up all 64.
    BufferScript() { engine.getRoot()->setProperty("Buffer", var(new VariantBuffer::Factory(64))); }

    /** Script values as text: arrays as [a, b], buffers as their samples. */
    static String textOf(const var& v)
    {
        // Objects are tried first. For a value that holds no object the cast gives null, and the
        // later branches take over.
        if (auto* b = dynamic_cast<VariantBuffer*>(v.getObject()))
        {
            StringArray samples;

            for (int i = 0; i < b->getNumSamples(); ++i)
                samples.add(String(b->getReadPointer()[i]));

            return "<" + samples.joinIntoString(", ") + ">";
        }

        if (auto* a = v.getArray())
        {
            StringArray elements;

            for (const auto& e : *a)
                elements.add(textOf(e));

            return "[" + elements.joinIntoString(", ") + "]";
        }

        if (v.isBool())
            return static_cast<bool>(v) ? "true" : "false";

        // Narrowing to float before printing keeps the extra digits of a float widened to double
        // out of the expected texts.
        if (v.isDouble())
            return String(static_cast<float>(static_cast<double>(v)));

        return v.isUndefined() ? String("undefined") : v.toString();
    }
};

/** A script that makes a buffer of the given samples. */
String bufferOf(const String& name, std::initializer_list<float> samples)
{
    // For "pair" with 0.5 and -1 this yields: var pair = Buffer.create(2);pair[0] = 0.5;pair[1] =
    // -1;
    String code;
    code << "var " << name << " = Buffer.create(" << static_cast<int>(samples.size()) << ");";
    int i = 0;

    for (auto s : samples)
        code << name << "[" << i++ << "] = " << String(s) << ";";

    return code;
}

TEST_F(BufferScript, MethodsAnalyseAndConvert)
{
    run(bufferOf("env", {0.0f, 0.5f, 1.0f, -0.25f}));
    // Has two peaks of equal size, -3 and 3, so the index tests show that the first one wins.
    run(bufferOf("peaks", {0.0f, -3.0f, 3.0f, 1.0f}));
    run(bufferOf("pair", {0.5f, -1.0f}));
    run("var ten = Buffer.create(10); for (i = 0; i < 10; i++) ten[i] = i;");
    run("var eight = Buffer.create(8); for (i = 0; i < 8; i++) eight[i] = i / 8;");
    run("var empty = Buffer.create();");

    struct Case
    {
        const char* expression;
        const char* expected;
    };

    // A range applies only when start and length are both given: peaks.getMagnitude(3) still gives
    // 3 for the whole buffer, while (3, 1) sees only the last sample and gives 1. Start -4 becomes
    // 0. toCharString gives two characters per step, and ten samples in 3 steps give 8 characters,
    // not 6, because 10 does not divide by 3. trim takes counts to drop from the front and the
    // back, so (2, 3) leaves samples 2 to 6, while trim(100) still leaves the last one.
    const Case cases[] = {
        {"env.toCharString(2)", "R(}("},
        {"env.toCharString()", "((R(}((("},
        {"env.toCharString(100)", "((R(}((("},
        {"pair.toCharString(1, [-1, 1])", "(("},
        {"pair.toCharString(2, [-1, 1])", "h((("},
        {"env.toCharString(2, [0.5, 0.5])", "(((("},
        {"eight.toCharString(4).length", "8"},
        {"ten.toCharString(3, [0, 10]).length", "8"},
        {"empty.toCharString()", ""},
        {"pair.toBase64()", "Buffer8.....+....9K"},
        {"empty.toBase64()", "Buffer0."},
        {"peaks.indexOfPeak()", "1"},
        {"peaks.indexOfPeak(2)", "1"},
        {"peaks.indexOfPeak(3, 1)", "3"},
        {"peaks.indexOfPeak(-4, 2)", "1"},
        {"peaks.getMagnitude()", "3"},
        {"peaks.getMagnitude(0, -5)", "0"},
        {"peaks.getMagnitude(3)", "3"},
        {"peaks.getMagnitude(3, 1)", "1"},
        {"empty.getMagnitude()", "0"},
        {"env.getRMSLevel(1, 1)", "0.5"},
        {"env.getRMSLevel(0, 0)", "0"},
        {"peaks.getPeakRange()", "[-3, 3]"},
        {"peaks.getPeakRange(2, 2)", "[1, 3]"},
        {"empty.getPeakRange()", "[0, 0]"},
        {"ten.trim(2, 3)", "<2, 3, 4, 5, 6>"},
        {"ten.trim(-1).length", "10"},
        {"ten.trim(100)", "<9>"},
        {"Buffer.create(15).trim(10, 10).length", "0"},
        {"empty.trim(1, 1).length", "0"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(textOf(eval(c.expression)), c.expected) << c.expression;

    // The squares add up to 1.3125; a quarter of that is 0.328125, whose root is 0.57282. It is
    // compared as a number because its text would depend on rounding.
    EXPECT_FLOAT_EQ(static_cast<float>(static_cast<double>(eval("env.getRMSLevel()"))), 0.57282196f);
}

TEST_F(BufferScript, NormaliseScalesToTheTargetPeak)
{
    struct Case
    {
        const char* argument;
        float expectedPeak;
    };

    // The argument is a target in decibels: none means 0 dB, -6 gives 10^(-6/20) = 0.501187, and a
    // target above 0 dB is limited to a peak of 1.
    for (const auto& c : {Case{"", 1.0f}, Case{"-6", 0.501187f}, Case{"6", 1.0f}})
    {
        // Built anew for each case, since normalise changes the samples in place.
        run(bufferOf("b", {0.25f, -0.5f, 0.125f}));
        EXPECT_EQ(textOf(eval("b.normalise(" + String(c.argument) + ")")), "0");
        // The script variable b keeps the object alive after the temporary result of eval is gone.
        auto* b = dynamic_cast<VariantBuffer*>(eval("b").getObject());
        ASSERT_NE(b, nullptr);
        EXPECT_NEAR(b->getReadPointer()[1], -c.expectedPeak, 1e-5f) << c.argument;
        EXPECT_NEAR(b->getReadPointer()[0], c.expectedPeak * 0.5f, 1e-5f) << c.argument;
    }

    // A silent buffer has a peak of 0, so a plain division by the peak would give invalid samples;
    // it has to stay at zero.
    run("var silent = Buffer.create(4); silent.normalise();");
    EXPECT_EQ(textOf(eval("silent")), "<0, 0, 0, 0>");
}

TEST_F(BufferScript, PitchOfARangeAtTheSampleRate)
{
    run("var tone = Buffer.create(8192);"
        "for (i = 0; i < 8192; i++) tone[i] = Math.sin(2 * Math.PI * 220 * i / 44100);");

    EXPECT_NEAR(static_cast<double>(eval("tone.detectPitch(44100)")), 220.0, 2.0);
    // The same samples taken at a higher rate sound higher: 220 * 48000 / 44100 is about 239.5 Hz.
    // Only 4096 samples from 1000 on are analysed, hence the wider tolerance.
    EXPECT_NEAR(static_cast<double>(eval("tone.detectPitch(48000, 1000, 4096)")), 220.0 * 48000.0 / 44100.0, 2.5);
    EXPECT_EQ(static_cast<double>(eval("Buffer.create(1024).detectPitch(44100)")), 0.0);
    EXPECT_EQ(errorOf("tone.detectPitch();"), "samplerate expected as first argument");
}

TEST_F(BufferScript, MethodsOfAnotherObjectAnswerNeutrally)
{
    run("var b = Buffer.create(4); var o = {};");

    struct Case
    {
        const char* method;
        const char* expected;
    };

    const Case cases[] = {
        {"normalise", "0"},    {"toCharString", "undefined"}, {"detectPitch", "0"},  {"indexOfPeak", "0"},
        {"toBase64", "0"},     {"fromBase64", "0"},           {"getMagnitude", "0"}, {"getRMSLevel", "0"},
        {"trim", "undefined"}, {"getPeakRange", "[0, 0]"},
    };

    for (const auto& c : cases)
    {
        // Storing the method in o makes o, which is no buffer, the object it is called on. The
        // argument 44100 meets detectPitch's need for a sample rate.
        run("o.m = b." + String(c.method) + ";");
        EXPECT_EQ(textOf(eval("o.m(44100)")), c.expected) << c.method;
    }
}

TEST_F(BufferScript, FromBase64RestoresInPlaceOrResizes)
{
    run(bufferOf("source", {0.5f, -1.0f}));
    run("var text = source.toBase64(); var b = Buffer.create(2); var view = Buffer.referTo(b);");

    // the same count is written into the samples the view shares
    EXPECT_TRUE(static_cast<bool>(eval("b.fromBase64(text)")));
    EXPECT_EQ(textOf(eval("view")), "<0.5, -1>");

    struct Case
    {
        const char* text;
        const char* expectedResult;
        const char* expectedSamples;
    };

    // The number before the dot counts bytes: 8 make two floats, 4 make one, and 3 are too few for
    // one, which succeeds with an empty buffer. A missing prefix, a short text, a foreign
    // character or an unreadable count returns false and leaves the samples alone.
    const Case cases[] = {
        {"8.....+....9K", "false", "<0.5, -1>"},
        {"Buffer8.....+....9", "false", "<0.5, -1>"},
        {"Buffer8.....+....9*", "false", "<0.5, -1>"},
        {"Bufferx.", "false", "<0.5, -1>"},
        {"Buffer3.....", "true", "<>"},
        {"Buffer0.", "true", "<>"},
        {"Buffer4....f+.", "true", "<1>"},
    };

    for (const auto& c : cases)
    {
        // Restores the two known samples, because a successful row changes the size.
        run("b = Buffer.create(2); b.fromBase64(text);");
        EXPECT_EQ(textOf(eval("b.fromBase64('" + String(c.text) + "')")), c.expectedResult) << c.text;
        EXPECT_EQ(textOf(eval("b")), c.expectedSamples) << c.text;
    }

    // a new count gives own storage: a view of the old samples keeps them
    run("b = Buffer.create(2); view = Buffer.referTo(b); b.fromBase64('Buffer4....f+.'); b[0] = 7;");
    EXPECT_EQ(textOf(eval("view")), "<0, 0>");

    EXPECT_EQ(errorOf("b.fromBase64();"), "expected string");
}

TEST_F(BufferScript, FromBase64RefusesTooManyBytesBeforeDecoding)
{
    // 44100 floats take 176400 bytes, the largest count accepted. The value in the last sample
    // shows that the text was decoded to its end.
    run("var full = Buffer.create(44100); full[44099] = 0.25; var text = full.toBase64(); var b = Buffer.create(1);");
    EXPECT_TRUE(static_cast<bool>(eval("b.fromBase64(text)")));
    EXPECT_EQ(static_cast<int>(eval("b.length")), 44100);
    EXPECT_EQ(static_cast<double>(eval("b[44099]")), 0.25);

    // One buffer serves all the texts, and its size of 2 must survive each refusal.
    VariantBuffer b(2);

    // a count past the limit throws whatever follows, so nothing is allocated
    for (const auto* text :
         {"Buffer176404.", "Buffer176404.....", "Buffer99999999999999999999999.", "Buffer4294967297."})
    {
        // The inner catch checks the message and throws again, so that the outer check still sees
        // the exception. The count 4294967297 is 2^32 + 1 and would pass as 1 if it were cut to 32
        // bits.
        EXPECT_THROW(
            {
                try
                {
                    b.fromBase64(text);
                }
                catch (const String& message)
                {
                    EXPECT_EQ(message, "Too big");
                    throw;
                }
            },
            String)
            << text;
        EXPECT_EQ(b.getNumSamples(), 2);
    }

    // This text is complete and well formed, so its size, 4 bytes over the limit, is the only
    // ground for refusal.
    MemoryBlock oneTooMany(176404, true);
    EXPECT_THROW(b.fromBase64("Buffer" + oneTooMany.toBase64Encoding()), String);
}

TEST_F(BufferScript, FactoryCreatesBuffersAndPooledViews)
{
    run("var b = Buffer.create(100); for (i = 0; i < 100; i++) b[i] = i;");

    struct Case
    {
        const char* expression;
        const char* expected;
    };

    // four arguments give the first free pooled buffer as it is
    const Case cases[] = {
        {"Buffer.referTo(b, 1, 2, 3).length", "0"},
        {"Buffer.create(5)", "<0, 0, 0, 0, 0>"},
        {"Buffer.create().length", "0"},
        {"Buffer.create(3, 4).length", "0"},
        {"Buffer.create(-3).length", "0"},
        {"Buffer.referTo(b).length", "100"},
        {"Buffer.referTo(b, 40).length", "60"},
        {"Buffer.referTo(b, 40)[0]", "40"},
        {"Buffer.referTo(b, 10, 3)", "<10, 11, 12>"},
        {"Buffer.referTo(b, 1, 2, 3)", "<10, 11, 12>"},
    };

    // The order of the rows matters: the first meets an untouched, empty pooled buffer, and the
    // last finds the range 10 to 12 that the row before it left there.
    for (const auto& c : cases)
        EXPECT_EQ(textOf(eval(c.expression)), c.expected) << c.expression;

    // a view shares the samples
    run("var v = Buffer.referTo(b, 40); v[0] = 0.5;");
    EXPECT_EQ(static_cast<double>(eval("b[40]")), 0.5);

    EXPECT_EQ(errorOf("Buffer.referTo(5);"), "Referenced object is not a buffer");
    EXPECT_EQ(errorOf("Buffer.referTo();"), "Referenced object is not a buffer");
    EXPECT_EQ(errorOf("var o = {}; o.c = Buffer.create; o.c(4);"), "Factory Object is wrong");
    EXPECT_EQ(errorOf("var o = {}; o.r = Buffer.referTo; o.r(b);"), "Factory Object is wrong");
}

TEST_F(BufferScript, ThePoolHoldsSixtyFourViews)
{
    run("var b = Buffer.create(8); var views = [];");
    // The array holds every view, so none returns to the pool. The offsets run from 0 to 7, which
    // leaves each view at least one sample.
    run("for (i = 0; i < 64; i++) views.push(Buffer.referTo(b, i % 8));");
    EXPECT_EQ(errorOf("views.push(Buffer.referTo(b));"), "Buffer stack size reached!");
    // The failed referTo raises its error before push can run, so the array still has 64 entries.
    EXPECT_EQ(static_cast<int>(eval("views.length")), 64);

    // released views are handed out again
    run("views = [];");
    run("for (i = 0; i < 64; i++) views.push(Buffer.referTo(b, 1));");
    EXPECT_EQ(static_cast<int>(eval("views[63].length")), 7);
}

} // namespace
} // namespace juce
