/*
 * Checks how a script reads, resizes, copies, configures and draws a ring buffer, by comparing
 * script results with the C++ ring behind them. The fixture owns a module with that ring, binds
 * the script variable rb to it and fills it with a computable signal, so expected values can be
 * derived from the sample index alone. A second reference, unbound, has no ring and shows what
 * calls give back in that case. The last tests resize the ring while the script holds old buffers
 * and while another thread writes.
 */
#include "scripting/api/ScriptRingBuffer.h"

#include "scripting/graphics/PathObject.h"
#include "tests/modules/data/TestDataModules.h"
#include "tests/scripting/api/ScriptCodeFixture.h"
#include "ui/data/SimpleRingBuffer.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace runa
{
namespace
{

class RingBufferReferenceTest : public test::ScriptCodeTest
{
protected:
    static constexpr int Length = 1024;

    RingBufferReferenceTest() : module(&mc, "Data")
    {
        // The script must be compiled before rb is set, because the root variable is declared
        // there. Index -1 leaves unbound without a ring.
        compileOk("var rb; var unbound = Engine.createAndRegisterRingBuffer(-1);");
        ring()->setRingBufferSize(1, Length);
        setRootValue("rb", juce::var(new ScriptingObjects::ScriptRingBuffer(processor, 0, &module)));
        fill();
    }

    SimpleRingBuffer* ring() { return module.getDisplayBuffer(0); }

    // The magnitude stays at or below 0.5 + 0.006 = 0.506, which the limit of 1 in the threaded
    // test relies on. The small i % 7 term makes neighbouring samples less regular than a plain
    // sine.
    static float sample(int i) { return 0.5f * std::sin(0.05f * static_cast<float>(i)) + 0.001f * (i % 7); }

    /** Writes one ring length and lets the ring refresh its read buffer. */
    void fill()
    {
        std::vector<float> values(Length);

        for (int i = 0; i < Length; ++i)
            values[static_cast<size_t>(i)] = sample(i);

        const float* channels[1] = {values.data()};
        ring()->write(channels, 1, Length);
        // The event handler is called directly on the ring, so the read buffer holds the new
        // samples when fill() returns and no message loop has to run.
        ring()->onComplexDataEvent(ComplexDataUIUpdaterBase::EventType::DisplayValue, 0);
    }

    // Reads from the script variable resized, so a test has to declare it with run() before
    // calling this.
    float resizedValue(int index)
    {
        return static_cast<float>(static_cast<double>(eval("resized[" + juce::String(index) + "]").getDoubleValue()));
    }

    data_test::DynamicModule module;
};

TEST_F(RingBufferReferenceTest, ReadAndResizedBuffers)
{
    struct Case
    {
        const char* expression;
        const char* expected;
    };

    // Upsampling repeats samples: for 2048 outputs from 1024, index 7 maps to 7 * 1024 / 2048 =
    // 3.5, cut to 3. At equal length the result shares memory with the read buffer, which is why
    // writing b[3] shows in a[3]. A size of zero or less gives an empty buffer.
    const Case cases[] = {
        {"rb.getReadBuffer().length", "1024"},
        {"rb.getResizedBuffer(0, 0).length + ':' + rb.getResizedBuffer(-4, 1).length", "0:0"},
        {"var a = rb.getReadBuffer(); var b = rb.getResizedBuffer(1024, 1); b[3] = 0.25; a[3]", "0.25"},
        {"rb.getResizedBuffer(2048, 0)[7] == rb.getReadBuffer()[3]", "1"},
        {"var x = rb.getResizedBuffer(256, 0); var y = rb.getResizedBuffer(256, 1); var same = true;"
         "for (var i = 0; i < 256; i++) same = same && x[i] == y[i]; same",
         "1"},
        {"unbound.getReadBuffer().length + ':' + unbound.getResizedBuffer(5, 0).length + ':' + "
         "unbound.getResizedBuffer(5, 0)[4]",
         "0:5:0.0"},
    };

    for (const auto& c : cases)
    {
        // Filled again for each case because the shared-memory case writes 0.25 into the ring's
        // read buffer.
        fill();
        // The text after the last semicolon is the value to compare, and what stands before it
        // runs first. Without a semicolon both calls return the whole string, so a plain
        // expression simply runs twice.
        const auto statements = juce::String(c.expression).upToLastOccurrenceOf(";", true, false);
        const auto expression = juce::String(c.expression).fromLastOccurrenceOf(";", false, false).trim();
        EXPECT_EQ(valueAfter(statements, expression), juce::String(c.expected)) << c.expression;
    }

    // groups of four samples give the midpoint of their minimum and maximum
    fill();
    run("var resized = rb.getResizedBuffer(256, 0);");

    // Covers both ends: output 0 reads samples 0 to 3 and output 255 reads 1020 to 1023, the last
    // four of the ring.
    for (int i : {0, 1, 100, 255})
    {
        float lo = sample(4 * i), hi = lo;

        for (int k = 1; k < 4; ++k)
        {
            lo = juce::jmin(lo, sample(4 * i + k));
            hi = juce::jmax(hi, sample(4 * i + k));
        }

        EXPECT_NEAR(resizedValue(i), (hi - lo) * 0.5f + lo, 1e-6f) << i;
    }

    // three outputs of 341 samples each; the rest of the ring is not reached
    run("resized = rb.getResizedBuffer(3, 0);");
    // 1024 / 3 is cut to 341, so output 1 covers samples 341 to 681. Three groups use 1023
    // samples, which leaves sample 1023 out.
    float lo = sample(341), hi = lo;

    for (int k = 342; k < 682; ++k)
    {
        lo = juce::jmin(lo, sample(k));
        hi = juce::jmax(hi, sample(k));
    }

    EXPECT_NEAR(resizedValue(1), (hi - lo) * 0.5f + lo, 1e-6f);
}

TEST_F(RingBufferReferenceTest, CopiesSkipTargetsOfTheWrongKind)
{
    // A copy needs one target per channel, each as long as the ring. Otherwise the target keeps
    // its contents: 1000 samples against 1024 leaves the 0.5 in place, and two targets for one
    // channel leave zeros. A mono ring takes either a bare buffer or an array of one.
    const CodeCase cases[] = {
        {"var t = Buffer.create(1024); rb.copyReadBuffer(t);", "t[10] == rb.getReadBuffer()[10] && t[10] != 0", "1"},
        {"var t = Buffer.create(1000); t[10] = 0.5; rb.copyReadBuffer(t);", "t[10]", "0.5"},
        {"var t = Buffer.create(1024); rb.copyReadBuffer([t, t]);", "t[10]", "0.0"},
        {"var t = Buffer.create(1024); rb.copyReadBuffer([t]);", "t[10] == rb.getReadBuffer()[10]", "1"},
        {"rb.setRingBufferProperties({'NumChannels': 2}); var t = Buffer.create(1024); var u = Buffer.create(3);"
         "rb.copyReadBuffer([5, t]); rb.copyReadBuffer([u, 'x']);",
         "t.length + ':' + u[0]", "1024:0.0"},
        {"rb.copyReadBuffer(5); rb.copyReadBuffer('text'); unbound.copyReadBuffer(Buffer.create(1024));", "1", "1"},
    };

    runCases(
        [this]
        {
            // Undoes the two-channel case, so each case starts with a filled mono ring of 1024
            // samples.
            ring()->setRingBufferSize(1, Length);
            fill();
        },
        cases);
}

TEST_F(RingBufferReferenceTest, PropertiesAreClampedAndPathsUseTheReadBuffer)
{
    struct Case
    {
        const char* statements;
        int channels, length;
    };

    // Lengths are held to 512 .. 131072 and channels to at most 2, so 100 becomes 512 and 5
    // channels become 2. A length of 0 leaves the size alone, as does an argument that is not an
    // object.
    const Case cases[] = {
        {"rb.setRingBufferProperties({'BufferLength': 0});", 1, 1024},
        {"rb.setRingBufferProperties({'NumChannels': 2});", 2, 1024},
        {"rb.setRingBufferProperties({'BufferLength': 100});", 1, 512},
        {"rb.setRingBufferProperties({'BufferLength': 1000000, 'NumChannels': 5});", 2, 131072},
        {"rb.setRingBufferProperties(2048); rb.setRingBufferProperties('x');", 1, 1024},
        {"unbound.setRingBufferProperties({'BufferLength': 4096});", 1, 1024},
    };

    for (const auto& c : cases)
    {
        // Each case is judged against a mono ring of 1024 samples, otherwise a size set by the
        // previous case could pass for the result of this one.
        ring()->setRingBufferSize(1, Length);
        ASSERT_EQ(run(c.statements), "") << c.statements;
        EXPECT_EQ(ring()->getWriteBuffer().getNumChannels(), c.channels) << c.statements;
        EXPECT_EQ(ring()->getWriteBuffer().getNumSamples(), c.length) << c.statements;
        EXPECT_EQ(ring()->getReadBuffer().getNumSamples(), c.length) << c.statements;
    }

    ring()->setRingBufferSize(1, Length);
    fill();
    run("var p = rb.createPath([0, 0, 100, 50], [-2, 2, 0, 0], 0.5); var q = rb.createPath('no', 7, 0);"
        "var none = unbound.createPath([0, 0, 100, 50], [-1, 1, 0, 0], 0);");

    // The script passed the value range -2 .. 2 and the sample range 0 .. 0. The match shows that
    // values are clamped to -1 .. 1 and that an end of 0 stands for the whole length.
    const auto expected = ring()->getPropertyObject()->createPath({0, Length}, {-1.0f, 1.0f}, {0, 0, 100, 50}, 0.5);
    auto* p = dynamic_cast<ScriptingObjects::PathObject*>(rootValue("p").getObject());
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->getPath().isEmpty());
    EXPECT_EQ(p->getPath().toString(), expected.toString());

    // a malformed rectangle is an empty one: value range 0 .. 0
    const auto flat = ring()->getPropertyObject()->createPath({0, Length}, {0.0f, 0.0f}, {}, 0.0);
    EXPECT_EQ(dynamic_cast<ScriptingObjects::PathObject*>(rootValue("q").getObject())->getPath().toString(),
              flat.toString());
    EXPECT_TRUE(dynamic_cast<ScriptingObjects::PathObject*>(rootValue("none").getObject())->getPath().isEmpty());

    // a start beyond the int range is the nearest int
    run("var far = rb.createPath([0, 0, 100, 50], [-1, 1, 1e30, 0], 0);"
        "var last = rb.createPath([0, 0, 100, 50], [-1, 1, 2147483647, 0], 0);");
    auto pathOf = [this](const char* name)
    { return dynamic_cast<ScriptingObjects::PathObject*>(rootValue(name).getObject())->getPath().toString(); };
    EXPECT_EQ(pathOf("far"), pathOf("last"));
    // Guards the comparison above: both paths could also be equal if the start value were ignored.
    EXPECT_NE(pathOf("far"), p->getPath().toString());

    run("rb.setActive(false);");
    EXPECT_FALSE(ring()->isActive());
    run("rb.setActive(true);");
    EXPECT_TRUE(ring()->isActive());
}

TEST_F(RingBufferReferenceTest, BuffersKeptAcrossAResizeStayReadable)
{
    run("var kept = rb.getReadBuffer(); var view = rb.getResizedBuffer(1024, 0);"
        "rb.setRingBufferProperties({'BufferLength': 4096, 'NumChannels': 2});");

    // The ring itself has moved to 4096 samples, while the two script buffers keep their old
    // length and their old samples.
    EXPECT_EQ(ring()->getReadBuffer().getNumSamples(), 4096);
    EXPECT_EQ(eval("kept.length + ':' + view.length + ':' + rb.getReadBuffer().length"), "1024:1024:4096");
    EXPECT_NEAR(eval("kept[100]").getDoubleValue(), sample(100), 1e-6);
    EXPECT_NEAR(eval("view[1023]").getDoubleValue(), sample(1023), 1e-6);
}

TEST_F(RingBufferReferenceTest, ScriptCopiesWhileTheAudioThreadWrites)
{
    std::atomic<bool> running{true};

    // as a display node on the audio thread: it writes blocks and refreshes
    // the read buffer as the ring's display events do
    std::thread audio(
        [&]
        {
            float block[64];

            for (int n = 0; running.load(); ++n)
            {
                // The sample index runs on across blocks, block n starting at n * 64, so the
                // signal has no jump at a block border.
                for (int i = 0; i < 64; ++i)
                    block[i] = sample(n * 64 + i);

                const float* channels[1] = {block};
                ring()->write(channels, 1, 64);
                ring()->onComplexDataEvent(ComplexDataUIUpdaterBase::EventType::DisplayValue, 0);
            }
        });

    run("var t = Buffer.create(1024); var ok = true;");

    for (int i = 0; i < 200; ++i)
    {
        // Resizes at i = 25, 75, 125 and 175, going to 2048 at 25 and 125 and back to 1024 at 75
        // and 175. Both growing and shrinking therefore happen under the writer.
        if (i % 50 == 25)
            run("rb.setRingBufferProperties({'BufferLength': " + juce::String(i % 100 == 25 ? 2048 : 1024) + "});");

        // the copy is read, not the live read buffer, which the display side refreshes
        run("t = Buffer.create(rb.getReadBuffer().length); rb.copyReadBuffer(t);"
            "for (var k = 0; k < 16; k++) ok = ok && Math.abs(t[k * 16]) <= 1;");
    }

    // The thread uses running and the ring by reference, so it has to end before the test returns.
    // Destroying a thread that is still joinable would terminate the program.
    running = false;
    audio.join();

    EXPECT_EQ(eval("ok"), "1");
}

} // namespace
} // namespace runa
