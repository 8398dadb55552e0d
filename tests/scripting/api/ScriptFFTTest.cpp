#include "scripting/api/ScriptFFT.h"

#include "tests/scripting/api/ScriptCodeFixture.h"

namespace runa
{
namespace
{

using FFT = ScriptingObjects::ScriptFFT;

// An FFT "f" whose magnitude function collects each frame's offset in
// "offsets" and its argument in "last".
class ScriptFFTTest : public test::ScriptCodeTest
{
protected:
    ScriptFFTTest()
    {
        compileOk("var f; var offsets = []; var last; var out;"
                  "function collect(m, t) { offsets.push(t); last = m; }"
                  "function sine(n, bin) { var b = Buffer.create(n);"
                  "  for (var i = 0; i < n; i++) b[i] = Math.sin(2 * Math.PI * bin * i / n); return b; }");
    }

    void SetUp() override { fresh(); }

    void fresh() { ASSERT_EQ(run("f = Engine.createFFT(); offsets = []; last = undefined; out = undefined;"), ""); }

    FFT* fft() { return dynamic_cast<FFT*>(rootValue("f").getObject()); }
};

TEST_F(ScriptFFTTest, PrepareTakesPowersOfTwoAndUpToSixteenChannels)
{
    struct Case
    {
        const char* code;
        bool prepared;
        int numChannels;
    };

    const Case cases[] = {
        {"f.prepare(1000, 1);", false, 0},  {"f.prepare(-4, 1);", false, 0}, {"f.prepare(1024, 0);", true, 1},
        {"f.prepare(1024, 20);", true, 16}, {"f.prepare(512, 3);", true, 3},
    };

    for (const auto& c : cases)
    {
        fresh();
        ASSERT_EQ(run(c.code), "");
        EXPECT_EQ(fft()->isPrepared(), c.prepared) << c.code;
        EXPECT_EQ(fft()->getNumPreparedChannels(), c.numChannels) << c.code;
    }
}

TEST_F(ScriptFFTTest, OverlapIsClamped)
{
    const std::pair<const char*, double> cases[] = {
        {"f.setOverlap(1.5);", 0.99}, {"f.setOverlap(-1);", 0.0}, {"f.setOverlap(0.25);", 0.25}};

    for (const auto& [code, expected] : cases)
    {
        ASSERT_EQ(run(code), "");
        EXPECT_DOUBLE_EQ(fft()->getOverlap(), expected) << code;
    }
}

TEST_F(ScriptFFTTest, FramesAndWhatTheFunctionReceives)
{
    const CodeCase cases[] = {
        // not prepared: nothing is called
        {"f.setMagnitudeFunction(collect, false); out = f.process(Buffer.create(4096));",
         "typeof out + ':' + offsets.length", "undefined:0"},
        // prepared without a function: nothing to do
        {"f.prepare(1024, 1); out = f.process(Buffer.create(4096));", "typeof out + ':' + offsets.length",
         "undefined:0"},
        {"f.prepare(1024, 1); f.setOverlap(0.5); f.setMagnitudeFunction(collect, false);"
         "out = f.process(Buffer.create(4096));",
         "offsets.join(',') + ':' + last.length + ':' + typeof out",
         "0,512,1024,1536,2048,2560,3072,3584:1024:undefined"},
        {"f.prepare(256, 2); f.setMagnitudeFunction(collect, false);"
         "f.process([Buffer.create(512), Buffer.create(16)]);",
         "offsets.join(',') + ':' + last.length + ':' + last[1].length", "0,256:2:256"},
        // more input channels than prepared ones
        {"f.prepare(256, 1); f.setMagnitudeFunction(collect, false);"
         "out = f.process([Buffer.create(512), Buffer.create(512)]);",
         "typeof out + ':' + offsets.length", "undefined:0"},
        // a hop that rounds to 0 still advances one sample
        {"f.prepare(2, 1); f.setOverlap(0.99); f.setMagnitudeFunction(collect, false); f.process(Buffer.create(4));",
         "offsets.join(',')", "0,1,2,3"},
        {"f.prepare(256, 1); f.setEnableInverseFFT(true); f.setMagnitudeFunction(collect, false);"
         "out = f.process(Buffer.create(1000));",
         "out.length + ':' + offsets.length", "1000:4"},
        {"f.prepare(256, 2); f.setEnableInverseFFT(true); f.setPhaseFunction(collect);"
         "out = f.process([Buffer.create(300), Buffer.create(300)]);",
         "out.length + ':' + out[1].length + ':' + last[0].length", "2:300:256"},
    };

    runCases([this] { fresh(); }, cases);
}

// A full-scale sine at a bin centre gives a magnitude of 1 in that bin and its
// mirror with the rectangle window; in decibels about 0 dB, empty bins -100.
TEST_F(ScriptFFTTest, ASineAtABinCentre)
{
    const CodeCase cases[] = {
        {"f.prepare(1024, 1); f.setMagnitudeFunction(collect, false); f.process(sine(1024, 16));",
         "Math.round(last[16] * 1000) + ':' + Math.round(last[1008] * 1000) + ':' + (last[40] < 0.001)", "1000:1000:1"},
        {"f.prepare(1024, 1); f.setMagnitudeFunction(collect, true); f.process(sine(1024, 16));",
         "Math.round(last[16]) + ':' + (last[40] <= -99)", "0:1"},
    };

    runCases([this] { fresh(); }, cases);
}

// Changed magnitudes are what the inverse turns back: silencing every bin
// silences the output.
TEST_F(ScriptFFTTest, TheInverseResynthesisesTheChangedSpectrum)
{
    ASSERT_EQ(run("f.prepare(256, 1); f.setEnableInverseFFT(true);"
                  "f.setMagnitudeFunction(function(m, t) {}, false); var kept = f.process(sine(1024, 8));"
                  "f.setMagnitudeFunction(function(m, t) { for (var i = 0; i < m.length; i++) m[i] = 0; }, false);"
                  "var silenced = f.process(sine(1024, 8));"),
              "");

    EXPECT_EQ(eval("kept.getMagnitude(0, 1024) > 0.1"), "1");
    EXPECT_EQ(eval("silenced.getMagnitude(0, 1024)"), "0.0");
}

TEST(ScriptFFTWindows, WindowsOfEachType)
{
    struct Case
    {
        int type;
        float first, middle;
    };

    const Case cases[] = {
        {FFT::Rectangle, 1.0f, 1.0f}, {FFT::Hann, 0.0f, 1.0f}, {FFT::Hamming, 0.08f, 1.0f},
        {FFT::Triangle, 0.0f, 1.0f},  {99, 0.0f, 0.0f},        {-1, 0.0f, 0.0f},
    };

    for (const auto& c : cases)
    {
        const auto w = FFT::makeWindow(c.type, 65);
        ASSERT_EQ(w.size(), 65u);
        EXPECT_NEAR(w[0], c.first, 0.01f) << c.type;
        EXPECT_NEAR(w[32], c.middle, 0.02f) << c.type;
    }
}

} // namespace
} // namespace runa
