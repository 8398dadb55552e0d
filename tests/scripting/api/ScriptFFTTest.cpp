/*
 * Drives the script FFT object through interpreted code and checks what it hands to its callback,
 * what it returns and what its spectrogram holds. The fixture compiles shared helpers once per
 * test, fresh() then swaps in a new f, and short snippets configure it before calling process().
 * Results are read back either as script expressions turned into text or from the C++ object
 * behind f. The order in a snippet matters: without prepare() and a callback, process() calls
 * nothing and returns undefined. The last test needs no interpreter and checks the window tables
 * directly.
 */
#include "scripting/api/ScriptFFT.h"

#include "tests/scripting/api/ScriptCodeFixture.h"
#include "tests/ui/frontend/SnapshotOutput.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
        // The helpers stay for the whole test, while fresh() resets only the variables. sine(n,
        // bin) fits exactly bin cycles into n samples, so an FFT of size n sees it at a bin
        // centre.
        compileOk("var f; var offsets = []; var last; var out;"
                  "function collect(m, t) { offsets.push(t); last = m; }"
                  "function sine(n, bin) { var b = Buffer.create(n);"
                  "  for (var i = 0; i < n; i++) b[i] = Math.sin(2 * Math.PI * bin * i / n); return b; }");
    }

    void SetUp() override { fresh(); }

    // A new f drops the size, overlap, callbacks and spectrogram settings of the step before. The
    // assertion only returns from fresh() itself, so a caller carries on after a failure.
    void fresh() { ASSERT_EQ(run("f = Engine.createFFT(); offsets = []; last = undefined; out = undefined;"), ""); }

    // The cast gives null if f holds anything but an FFT. fresh() replaces f, so fetch the pointer
    // again after it instead of keeping it.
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

    // A size that is refused leaves the object unprepared with 0 channels, but raises no script
    // error. Channel counts are clamped instead of refused: 0 becomes 1 and 20 becomes 16.
    const Case cases[] = {
        {"f.prepare(1000, 1);", false, 0},
        {"f.prepare(-4, 1);", false, 0},
        {"f.prepare(1024, 0);", true, 1},
        {"f.prepare(1024, 20);", true, 16},
        {"f.prepare(512, 3);", true, 3},
        // a size whose work buffers an int cannot count
        {"f.prepare(1073741824, 1);", false, 0},
    };

    for (const auto& c : cases)
    {
        // Without a new f, a refused size could still show the channels prepared by the row
        // before.
        fresh();
        ASSERT_EQ(run(c.code), "");
        EXPECT_EQ(fft()->isPrepared(), c.prepared) << c.code;
        EXPECT_EQ(fft()->getNumPreparedChannels(), c.numChannels) << c.code;
    }
}

TEST_F(ScriptFFTTest, OverlapIsClamped)
{
    // The range is 0 to 0.99, so an overlap of 1, which would leave no hop at all, cannot be set.
    // Each row sets its own value, so f need not be renewed between them.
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
    // Each row is the code to run, an expression and its expected text. Size 1024 with overlap 0.5
    // gives a hop of 512, so 4096 samples make 8 frames; the last starts at 3584 and reaches past
    // the input. One channel passes a plain buffer, several pass a list of buffers, and a short
    // channel still arrives at full frame length. With the inverse on, the output keeps the input
    // length: 1000 samples at size 256 take 4 frames and return 1000.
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

    // The rows count on a new f and an empty offsets list: the expected "0,256" would not hold if
    // offsets of earlier rows were still there.
    runCases([this] { fresh(); }, cases);
}

// A full-scale sine at a bin centre gives a magnitude of 1 in that bin and its
// mirror with the rectangle window; in decibels about 0 dB, empty bins -100.
TEST_F(ScriptFFTTest, ASineAtABinCentre)
{
    // The mirror of bin 16 is 1024 - 16 = 1008. Magnitudes are scaled by 1000 and rounded, so 1000
    // stands for 1 to three decimals, and a true comparison prints as 1.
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
    // The empty callback leaves the buffer as it came, giving a reference to compare with. The
    // second one writes zeros into m in place; its return value plays no part. Both runs use the
    // same f, so only the callback differs.
    ASSERT_EQ(run("f.prepare(256, 1); f.setEnableInverseFFT(true);"
                  "f.setMagnitudeFunction(function(m, t) {}, false); var kept = f.process(sine(1024, 8));"
                  "f.setMagnitudeFunction(function(m, t) { for (var i = 0; i < m.length; i++) m[i] = 0; }, false);"
                  "var silenced = f.process(sine(1024, 8));"),
              "");

    // The threshold only shows that a signal came through, not that it equals the input; the
    // silenced output has to be exactly zero.
    EXPECT_EQ(eval("kept.getMagnitude(0, 1024) > 0.1"), "1");
    EXPECT_EQ(eval("silenced.getMagnitude(0, 1024)"), "0.0");
}

TEST_F(ScriptFFTTest, SpectrogramParameters)
{
    // FFTSize is an exponent: 2048 is 2 to the power 11. It is clamped to 7 to 13 and Gamma to 0
    // to 150, while an unknown key is ignored. ResamplingQuality accepts 'High' but keeps its
    // value for 'high' or a number. Oversampling follows from the overlap as 1 / (1 - overlap),
    // raised to a power of two: 0.5 gives 2, and 0.99 gives 100 and so 128. dumpSpectrum returns
    // false for a non-file argument, and also before any spectrogram exists.
    const CodeCase cases[] = {
        {"f.prepare(2048, 1); var p = f.getSpectrum2DParameters();",
         "[p.FFTSize, p.DynamicRange, p.Oversampling, p.ColourScheme, p.GainFactor, p.ResamplingQuality, p.Gamma,"
         " p.WindowType].join(',')",
         "11,110,4,2,1000,Low,60,4"},
        {"f.setSpectrum2DParameters({FFTSize: 3, Gamma: 200});",
         "f.getSpectrum2DParameters().FFTSize + ':' + f.getSpectrum2DParameters().Gamma", "7:150"},
        {"f.setSpectrum2DParameters({FFTSize: 20, Gamma: -5, Other: 3});",
         "f.getSpectrum2DParameters().FFTSize + ':' + f.getSpectrum2DParameters().Gamma", "13:0"},
        {"f.setSpectrum2DParameters({ResamplingQuality: 'High'}); f.setSpectrum2DParameters({ResamplingQuality: "
         "'high'});",
         "f.getSpectrum2DParameters().ResamplingQuality", "High"},
        {"f.setSpectrum2DParameters({ResamplingQuality: 2});", "f.getSpectrum2DParameters().ResamplingQuality", "Low"},
        {"f.setOverlap(0.5);", "f.getSpectrum2DParameters().Oversampling", "2"},
        {"f.setOverlap(0.99);", "f.getSpectrum2DParameters().Oversampling", "128"},
        {"f.setWindowType(f.Hann);", "f.getSpectrum2DParameters().WindowType", "3"},
        {"", "f.dumpSpectrum(5, false) + ':' + f.dumpSpectrum(FileSystem.fromAbsolutePath('/tmp/x.png'), false)",
         "0:0"},
    };

    runCases([this] { fresh(); }, cases);
}

// A sine at a bin centre makes that bin the brightest frequency position of
// the spectrogram, and the brightest row of the display.
TEST_F(ScriptFFTTest, SpectrogramOfASine)
{
    // createTempFile only picks an unused name and creates nothing, so finding the file later
    // proves that dumpSpectrum wrote it.
    const auto file = juce::File::createTempFile(".png");
    setRootValue("target", file.getFullPathName());

    // 64 * 16 cycles over 16384 samples are 64 cycles in each 1024, which puts the sine at bin 64
    // of every full frame.
    ASSERT_EQ(run("f.prepare(1024, 1); f.setEnableSpectrum2D(true); f.setMagnitudeFunction(collect, false);"
                  "f.process(sine(16384, 64 * 16));"
                  "var dumped = f.dumpSpectrum(FileSystem.fromAbsolutePath(target), false);"),
              "");

    EXPECT_EQ(eval("dumped"), "1");
    EXPECT_TRUE(file.existsAsFile());
    file.deleteFile();

    const auto& image = fft()->getSpectrumImage(0);
    ASSERT_EQ(image.getWidth(), 512);
    ASSERT_EQ(image.getHeight(), 16384 / 1024 * 4 - 1);

    // Columns are frequency and rows are time, so summing a column weighs one frequency over the
    // whole signal. Starting at -1 lets even a black column count, and ties keep the leftmost.
    auto brightestColumn = [&]
    {
        int best = 0;
        float bestValue = -1.0f;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            float sum = 0.0f;

            for (int y = 0; y < image.getHeight(); ++y)
                sum += image.getPixelAt(x, y).getBrightness();

            if (sum > bestValue)
                bestValue = sum, best = x;
        }

        return best;
    };

    // the column whose warped position is bin 64
    const auto column = brightestColumn();
    // Inverts the warp of the frequency axis. Column 249, for example, gives j = 262 and (262 /
    // 512)^0.2 = 0.875, hence bin 64.1. One column is about a third of a bin here, so the
    // tolerance of 2 allows some six columns.
    const auto j = 511 - column;
    const auto bin = 511.0f * (1.0f - std::pow(static_cast<float>(j) / 512.0f, 0.2f));
    EXPECT_NEAR(bin, 64.0f, 2.0f) << column;

    auto display = fft()->createDisplay();
    EXPECT_EQ(display->getName(), "FFT Display");
    const auto shot = display->createComponentSnapshot(display->getLocalBounds(), true, 1.0f);
    test::writeSnapshotIfAsked(shot, "FFTDisplay.png");

    int brightestRow = 0;
    float rowValue = -1.0f;

    // On the display frequency runs vertically, so rows are summed here instead of columns. Every
    // fourth pixel is enough to rank them.
    for (int y = 0; y < shot.getHeight(); ++y)
    {
        float sum = 0.0f;

        for (int x = 0; x < shot.getWidth(); x += 4)
            sum += shot.getPixelAt(x, y).getBrightness();

        if (sum > rowValue)
            rowValue = sum, brightestRow = y;
    }

    // the lowest position at the bottom: column c is drawn at height (512 - c) / 512
    EXPECT_NEAR(brightestRow, (512 - column) * shot.getHeight() / 512, 3);
}

TEST(ScriptFFTWindows, WindowsOfEachType)
{
    struct Case
    {
        int type;
        float first, middle;
    };

    // The odd length 65 puts the peak exactly on index 32. Unknown types, above or below the valid
    // ones, still give a table of the asked size, filled with zeros.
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
