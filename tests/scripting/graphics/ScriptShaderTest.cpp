/*
 * Follows shader code from its source files to drawn pixels. The first tests call the static
 * include parser and the compressed text form directly; the fixture tests compile a script that
 * creates shaders from embedded files and then work on the native objects. Drawing takes three
 * steps: applyShader records an action, flush makes it current, and performing the action compiles
 * and draws the shader. The result stays "uncompiled" until that last step, which the OpenGL test
 * relies on. Script calls and drawing may come from different threads, so one test runs both at
 * once.
 */
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include "core/util/MemoryBlockText.h"
#include "frontend/LockHelpers.h"
#include "scripting/graphics/GraphicsObject.h"
#include "scripting/graphics/ScriptShader.h"
#include "scripting/graphics/ScriptedDrawActions.h"
#include "tests/CostGrowth.h"

#include <juce_opengl/juce_opengl.h>

#include <zstd.h>

#include <atomic>
#include <map>
#include <thread>

namespace runa
{
namespace
{

using Shader = ScriptingObjects::ScriptShader;
using Parser = Shader::FileParser;

// Files are looked up by their full name, so "main" is found only because the parser adds the
// extension. An unknown name gives an empty string, which expands to no lines.
juce::StringArray expand(const std::map<juce::String, juce::String>& files, const juce::String& name)
{
    return Parser::expand(name,
                          [&files](const juce::String& f)
                          {
                              const auto it = files.find(f);
                              return it != files.end() ? it->second : juce::String();
                          });
}

TEST(ScriptShaderFiles, IncludesExpandInPlaceAndOnce)
{
    const std::map<juce::String, juce::String> files{
        {"main.glsl", "a\n#include \"lib\"\nb"},
        {"lib.glsl", "l1\n#include \"deep.glsl\"\nl2"},
        {"deep.glsl", "d"},
        {"self.glsl", "s1\n#include \"self\"\ns2"},
        {"ping.glsl", "p\n#include \"pong\""},
        {"pong.glsl", "q\n#include \"ping\""},
        {"inline.glsl", "x = 1; #include \"deep\""},
    };

    struct Case
    {
        const char* file;
        juce::StringArray lines;
    };

    // Each expanded include is followed by one empty line: "lib" gives l1, then d and the empty
    // line of "deep", then l2 and its own empty line. An include of a file that is still being
    // expanded vanishes without even that line, which ends the loops of "self" and "ping". A
    // directive that does not start its line is left as plain text.
    const Case cases[] = {
        {"main", {"a", "l1", "d", "", "l2", "", "b"}},
        {"main.glsl", {"a", "l1", "d", "", "l2", "", "b"}},
        {"self", {"s1", "s2"}},
        {"ping", {"p", "q", ""}},
        {"inline", {"x = 1; #include \"deep\""}},
        {"missing", {}},
    };

    for (const auto& c : cases)
        EXPECT_EQ(expand(files, c.file), c.lines) << c.file;
}

TEST(ScriptShaderFiles, ManyIncludesCostTheLinesTheyAdd)
{
    const auto growth = test::costGrowthAtFourTimes(
        [](int n)
        {
            const auto lines = expand(
                {{"main.glsl", juce::String::repeatedString("#include \"lib\"\n", n)}, {"lib.glsl", "void f() {}"}},
                "main");
            // Every include adds its one line of code and an empty line, so three includes would
            // give 2 * 3 + 1 = 7 lines. It also shows that a file may be included repeatedly as
            // long as it does not include itself.
            EXPECT_EQ(lines.size(), 2 * n + 1); // the line after the last line break
        },
        20000);

    EXPECT_LT(growth, test::linearGrowthBound);
}

TEST(ScriptShaderFiles, IncludesThatExpandPastTheBoundEndInAnErrorLine)
{
    // 100 x 100 copies of a 100 KB line: a GB of text from 300 KB of files
    const auto line = juce::String::repeatedString("x", 100000);
    const auto lines = expand({{"main.glsl", juce::String::repeatedString("#include \"mid\"\n", 100)},
                               {"mid.glsl", juce::String::repeatedString("#include \"big\"\n", 100)},
                               {"big.glsl", line}},
                              "main");

    ASSERT_FALSE(lines.isEmpty());
    // GLSL's #error directive makes the compile fail with its message, so a cut-off source cannot
    // pass for a complete one.
    EXPECT_TRUE(lines[lines.size() - 1].startsWith("#error ")) << lines[lines.size() - 1];

    // within what the shader's compressed form reads back
    const auto code = lines.joinIntoString("\n");
    EXPECT_LE(code.getNumBytesAsUTF8(), Shader::maxExpandedBytes);
    // The lower limit shows that expansion is not cut too early: it ends less than two of the
    // 100000-character lines short of the bound.
    EXPECT_GT(code.getNumBytesAsUTF8(), Parser::maxExpandedTextBytes - 2 * line.length());

    juce::String readBack;
    // The two limits belong together: whatever the parser lets through must also survive
    // compression and expansion.
    EXPECT_TRUE(Shader::expandText(Shader::compressText(code), readBack).wasOk());
    EXPECT_EQ(readBack, code);
}

TEST(ScriptShaderText, CompressedFormRoundTripsAndRefusesUnsizedOrHugeFrames)
{
    juce::String text;
    EXPECT_TRUE(Shader::expandText(Shader::compressText("void main() {}"), text).wasOk());
    EXPECT_EQ(text, "void main() {}");

    // a streamed frame does not state its size
    std::string plain = "abc";
    // The zero becomes part of the string's size, so the frame holds four bytes.
    plain.push_back('\0');
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    // This leaves the content size out of the frame header, which the reader needs before it can
    // allocate.
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 0);
    ZSTD_inBuffer in{plain.data(), plain.size(), 0};
    std::vector<char> out(256);
    ZSTD_outBuffer o{out.data(), out.size(), 0};
    // Ending the frame in one call is enough because 256 bytes are ample room for four bytes of
    // input.
    ZSTD_compressStream2(cctx, &o, &in, ZSTD_e_end);
    ZSTD_freeCCtx(cctx);
    juce::MemoryBlock unsized(out.data(), o.pos);
    EXPECT_EQ(Shader::expandText(unsized, text).getErrorMessage(), "Can't resolve content size");
    // The string still held "void main() {}" from the first check, so a failure must clear it.
    EXPECT_TRUE(text.isEmpty());

    // a frame header claiming 1 GiB is refused before anything is allocated
    std::vector<char> big(1 << 20, 'x');
    std::vector<char> frame(ZSTD_compressBound(big.size()));
    // ZSTD_compressBound gives the worst case; the return value is the real size, to which the
    // buffer is trimmed.
    frame.resize(ZSTD_compress(frame.data(), frame.size(), big.data(), big.size(), 1));
    // The header of this frame states 5 MiB, which is refused, while the 1 MiB frame above is
    // accepted, so the limit lies between the two.
    const auto huge = std::vector<char>(5 * 1024 * 1024, 'y');
    std::vector<char> hugeFrame(ZSTD_compressBound(huge.size()));
    hugeFrame.resize(ZSTD_compress(hugeFrame.data(), hugeFrame.size(), huge.data(), huge.size(), 1));
    EXPECT_EQ(Shader::expandText(juce::MemoryBlock(hugeFrame.data(), hugeFrame.size()), text).getErrorMessage(),
              "Content size exceeds the limit");
    EXPECT_TRUE(Shader::expandText(juce::MemoryBlock(frame.data(), frame.size()), text).wasOk());

    // Neither seven bytes that are no frame nor an empty block may be read as text.
    EXPECT_TRUE(Shader::expandText(juce::MemoryBlock("garbage", 7), text).failed());
    EXPECT_TRUE(Shader::expandText({}, text).failed());
}

// Supplies shader files as embedded script data, so the tests compile scripts that refer to them
// by name without any files on disk.
class ScriptShaderTest : public test::ScriptModuleTest
{
protected:
    ScriptShaderTest()
    {
        // One "Script" child per file, with its name and content as properties. The data is set in
        // the constructor, before a test body compiles a script that asks for it.
        juce::ValueTree scripts("ExternalScripts");
        auto add = [&scripts](const juce::String& name, const juce::String& content)
        {
            juce::ValueTree s("Script");
            s.setProperty("FileName", name, nullptr);
            s.setProperty("Content", content, nullptr);
            scripts.appendChild(s, nullptr);
        };

        add("colour.glsl", "void main()\n{\n#include \"fill\"\n}");
        add("fill.glsl", "fragColor = vec4(0.0, 1.0, 0.0, 1.0);");
        add("loop.glsl", "// a\n#include \"loop.glsl\"\nvoid main() { fragColor = vec4(1.0); }");
        add("broken.glsl", "void main() { this is not glsl }");
        mc.setExternalScriptData(scripts);
    }

    // Evaluates a script constant and returns null if it holds no shader. The result carries no
    // reference, so tests that recompile fetch it again, and tests that draw over a longer time
    // store it in a counted pointer.
    Shader* shaderOf(const juce::String& name)
    {
        // The script lock is held for the evaluation and released on return, so it does not cover
        // later calls on the shader.
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        return dynamic_cast<Shader*>(processor->getScriptEngine()->evaluateExpression(name).getObject());
    }
};

TEST_F(ScriptShaderTest, EmbeddedFilesDefinitionsAndBase64Form)
{
    ASSERT_TRUE(compile("const s = Content.createShader(\"colour\");\n"
                        "const t = Content.createShader(\"\");\n"
                        "const l = Content.createShader(\"loop\");\n"
                        "s.setPreprocessor(\"NUM\", 8);\n"
                        "t.fromBase64(s.toBase64());\n"
                        "const stats = s.getOpenGLStatistics();")
                    .r.wasOk());

    auto* s = shaderOf("s");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getShaderCode(), "void main()\n{\nfragColor = vec4(0.0, 1.0, 0.0, 1.0);\n\n}");
    // Definitions come first, then the prelude, then the expanded code, so a definition is also
    // visible to the prelude.
    EXPECT_EQ(s->getFullSource(), "#define NUM 8\n" + Shader::getPrelude() + s->getShaderCode());
    EXPECT_EQ(shaderOf("t")->getShaderCode(), s->getShaderCode()) << "the code travels, the name does not";
    EXPECT_TRUE(shaderOf("t")->getFileName().isEmpty());
    EXPECT_EQ(shaderOf("l")->getShaderCode(), "// a\nvoid main() { fragColor = vec4(1.0); }");
    EXPECT_TRUE(s->getOpenGLStatistics().isVoid()) << "no statistics before a draw";
    // The blend constants are reachable from script by their OpenGL names; 771 is the value OpenGL
    // gives this one.
    EXPECT_EQ(eval("s.GL_ONE_MINUS_SRC_ALPHA"), "771");

    // An empty name clears every definition, and "A" was set first so that there is something to
    // clear.
    EXPECT_TRUE(compile("const s = Content.createShader(\"colour\");\n"
                        "s.setPreprocessor(\"A\", 1);\n"
                        "s.setPreprocessor(\"\", 0);")
                    .r.wasOk());
    EXPECT_TRUE(shaderOf("s")->getFullSource().startsWith(Shader::getPrelude())) << "all definitions removed";

    EXPECT_TRUE(compile("const s = Content.createShader(\"colour\");\ns.fromBase64(\"not base64\");").r.wasOk());
    EXPECT_EQ(shaderOf("s")->getShaderCode().substring(0, 11), "void main()") << "invalid text changes nothing";
}

TEST_F(ScriptShaderTest, WithoutOpenGLTheResultIsUnknownAndNothingIsDrawn)
{
    ASSERT_TRUE(compile("const s = Content.createShader(\"colour\");\ns.setEnableCachedBuffer(true);").r.wasOk());
    auto* s = shaderOf("s");
    EXPECT_EQ(s->waitUntilReady(), 0);
    EXPECT_EQ(s->getCompileResult().getErrorMessage(), "uncompiled");

    juce::ReferenceCountedObjectPtr<ScriptingObjects::GraphicsObject> g =
        new ScriptingObjects::GraphicsObject(nullptr, nullptr);
    // The value is no shader, so nothing may be recorded; the single action counted below must
    // come from the next call.
    EXPECT_FALSE(g->applyShader(juce::var(), juce::Array<juce::var>{0, 0, 10, 10}));
    EXPECT_TRUE(g->applyShader(juce::var(s), juce::Array<juce::var>{0.5, 1.5, 10, 10}));
    // The recorded action is read through getCurrentActions only after this flush.
    g->getDrawHandler().flush();
    const auto actions = g->getDrawHandler().getCurrentActions();
    ASSERT_EQ(actions.size(), 1);
    auto* a = dynamic_cast<ScriptedDrawActions::addShader*>(actions[0].get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->area, juce::Rectangle<int>(0, 2, 10, 10)) << "halves round to even";

    // The image starts fully transparent, so an alpha of 0 at (5, 5), which lies inside the
    // shader's area, means nothing was drawn.
    juce::Image img(juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics ig(img);
        a->perform(ig);
    }

    EXPECT_EQ(img.getPixelAt(5, 5).getAlpha(), 0);
    // The message moved on from "uncompiled": performing the action without a context counts as a
    // failed compile. This is why the OpenGL test must keep software paints away from its shader.
    EXPECT_EQ(s->getCompileResult().getErrorMessage(), "Unknown Error");
    EXPECT_FALSE(a->getCachedBuffer().isValid());

    const auto stats = s->getOpenGLStatistics();
    EXPECT_EQ(stats["Vendor"].toString(), "Inactive");
    EXPECT_EQ(stats["Renderer"].toString(), "Inactive");
    EXPECT_EQ(stats["VersionString"].toString(), "0.0");
    EXPECT_EQ(stats["GLSL Version"].toString(), "0.0.0");

    s->prepareForScreenshot();
    EXPECT_EQ(s->waitUntilReady(), 0) << "a failed shader takes part in no screenshot";
}

TEST_F(ScriptShaderTest, UniformsAndTheDrawSideChangeFromTwoThreads)
{
    ASSERT_TRUE(compile("const s = Content.createShader(\"colour\");").r.wasOk());
    // The counted pointer keeps the shader alive while both threads use it.
    juce::ReferenceCountedObjectPtr<Shader> s = shaderOf("s");
    juce::ReferenceCountedObjectPtr<ScriptingObjects::GraphicsObject> g =
        new ScriptingObjects::GraphicsObject(nullptr, nullptr);
    g->applyShader(juce::var(s.get()), juce::Array<juce::var>{0, 0, 8, 8});
    g->getDrawHandler().flush();
    const auto actions = g->getDrawHandler().getCurrentActions();

    std::atomic<bool> done{false};
    std::thread script(
        [&]
        {
            for (int i = 0; i < 300; ++i)
            {
                // The last round has i = 299, which gives the 149.5 and the "N 299" checked after
                // the join.
                s->setUniformData("uValue", i * 0.5);
                s->setUniformData("iMouse", juce::Array<juce::var>{i, i});
                s->setPreprocessor("N", i);
                s->setBlendFunc(i % 2 == 0, 1, 0);
                s->setEnableCachedBuffer(i % 3 == 0);
            }

            done = true;
        });

    juce::Image img(juce::Image::ARGB, 8, 8, true);

    // This thread plays the drawing side and reads uniforms while the other one writes them; only
    // iResolution is checked here, since the script values are still changing.
    while (!done)
    {
        juce::Graphics ig(img);
        actions[0]->perform(ig);
        const auto values = s->updateUniformData();
        EXPECT_TRUE(values.contains("iResolution"));
        s->needsPixelReadback();
    }

    // After the join no write can follow, so exact values may be compared.
    script.join();
    const auto values = s->updateUniformData();
    EXPECT_EQ(static_cast<double>(values["uValue"]), 149.5);
    EXPECT_EQ(values["iResolution"].size(), 3);
    // Setting N again replaces its value, so the source opens with the last of the 300 numbers.
    EXPECT_TRUE(s->getFullSource().startsWith("#define N 299\n"));
}

/** A window rendered through OpenGL that replays a handler's actions. */
struct GlReplayWindow : public juce::Component
{
    // The handler is held by reference and must outlive the window, so the test declares its
    // graphics object first.
    explicit GlReplayWindow(DrawActions::Handler& h) : handler(h)
    {
        setOpaque(true);
        setBounds(0, 0, 64, 48);
        // Frames keep coming without repaint calls until the test turns this off for the
        // screenshot.
        context.setContinuousRepainting(true);
        context.attachTo(*this);
        addToDesktop(0);
        setVisible(true);
    }

    // The context may be painting this component on its own thread, so it is detached before any
    // member or the component itself is destroyed.
    ~GlReplayWindow() override { context.detach(); }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::black);

        // a paint the peer makes without the context (a loaded machine's
        // expose before or between frames) would compile the shader with no
        // OpenGL at all: only frames drawn through OpenGL replay the actions
        if (juce::OpenGLContext::getCurrentContext() == nullptr)
            return;

        // Atomic because the frame may be drawn on the context's thread while the test polls the
        // flag.
        drawnThroughOpenGL = true;
        DrawActions::Handler::Iterator it(&handler);
        it.render(g, this);
    }

    DrawActions::Handler& handler;
    juce::OpenGLContext context;
    std::atomic<bool> drawnThroughOpenGL{false};
};

TEST_F(ScriptShaderTest, OpenGLDrawsReadsBackAndRecompilesAFixedShader)
{
    ASSERT_TRUE(compile("const s = Content.createShader(\"broken\");\ns.setEnableCachedBuffer(true);").r.wasOk());
    juce::ReferenceCountedObjectPtr<Shader> s = shaderOf("s");
    juce::ReferenceCountedObjectPtr<ScriptingObjects::GraphicsObject> g =
        new ScriptingObjects::GraphicsObject(nullptr, nullptr);
    GlReplayWindow window(g->getDrawHandler());

    // recorded once OpenGL draws the window, so no software paint compiles it first
    ASSERT_TRUE(loopUntil([&] { return window.drawnThroughOpenGL.load(); })) << "no OpenGL context";
    runMessageLoop(100);
    g->applyShader(juce::var(s.get()), juce::Array<juce::var>{8, 8, 32, 24});
    g->getDrawHandler().flush();
    // This pointer holds no reference; it stays usable because the test records and flushes
    // nothing further.
    auto* action = dynamic_cast<ScriptedDrawActions::addShader*>(g->getDrawHandler().getCurrentActions()[0].get());
    window.repaint();

    ASSERT_TRUE(loopUntil([&] { return s->getCompileResult().getErrorMessage() != "uncompiled"; }))
        << "no OpenGL frame was drawn";

    EXPECT_TRUE(s->getCompileResult().failed());
    // "Unknown Error" is what a compile without a context reports, so this also shows that OpenGL
    // did the work.
    EXPECT_NE(s->getCompileResult().getErrorMessage(), "Unknown Error") << "the compiler's own text";
    const auto unchanged = action->getCachedBuffer();
    ASSERT_TRUE(unchanged.isValid()) << "read back all the same";
    // Opaque black is the window's own background, and (16, 12) is the middle of the 32 x 24 area.
    EXPECT_EQ(unchanged.getPixelAt(16, 12).getARGB(), 0xff000000u) << "a broken shader draws nothing";

    const auto stats = s->getOpenGLStatistics();
    EXPECT_NE(stats["Vendor"].toString(), "Inactive");
    EXPECT_GT(static_cast<int>(stats["Major"]), 0);

    // Loads a working file into the same shader, so the action already recorded must pick up the
    // new code without another applyShader.
    s->setFragmentShader("colour");

    ASSERT_TRUE(loopUntil(
        [&]
        {
            window.repaint();
            const auto img = action->getCachedBuffer();
            // A successful compile alone is not enough: the cached image may still be the black
            // one from an earlier frame, so the wait goes on until green is read back.
            return s->compiledOk() && img.isValid() && img.getPixelAt(img.getWidth() / 2, 2).getGreen() > 250;
        }))
        << s->getCompileResult().getErrorMessage();

    const auto img = action->getCachedBuffer();
    EXPECT_EQ(img.getFormat(), juce::Image::RGB);
    EXPECT_EQ(img.getWidth(), 32);
    EXPECT_EQ(img.getHeight(), 24);

    // Two opposite corners and the middle: a read-back that was shifted would bring in the black
    // around the area.
    for (auto p : {juce::Point<int>(0, 0), juce::Point<int>(31, 23), juce::Point<int>(16, 12)})
        EXPECT_EQ(img.getPixelAt(p.x, p.y).getARGB(), 0xff00ff00u) << p.toString();

    // the next frame captures for the screenshot, which then shows that
    // capture; a further frame before the screenshot drops it again (a queued
    // repaint on a loaded machine), so the capture is retried a few times
    window.context.setContinuousRepainting(false);
    juce::Image captured;

    for (int attempt = 0; attempt < 5 && !captured.isValid(); ++attempt)
    {
        runMessageLoop(100);
        // The request must precede the repaint, so that the frame it causes is the one that
        // captures.
        s->prepareForScreenshot();
        window.repaint();
        // -1 marks a wait that has not returned yet, as the loop below looks for 0 or more.
        std::atomic<int> waited{-1};
        // The wait runs on its own thread because this one has to keep the message loop going for
        // the frame to be drawn.
        std::thread screenshot([&] { waited = s->waitUntilReady(); });
        EXPECT_TRUE(loopUntil([&] { return waited.load() >= 0; }));
        screenshot.join();
        EXPECT_LT(waited.load(), 2000);

        EXPECT_FALSE(s->getCapturedImage().isValid()) << "only while a screenshot draws";
        // Captured images are handed out only while this object lives, to the end of the round.
        // The copy stays valid afterwards because juce::Image shares its pixel data by reference
        // count.
        const Shader::ScopedScreenshotCapture capture;
        captured = s->getCapturedImage();
    }

    // If all five attempts failed, the image is still invalid and cannot give opaque green.
    EXPECT_EQ(captured.getPixelAt(16, 12).getARGB(), 0xff00ff00u);
}

} // namespace
} // namespace runa
