/*
 * Builds a GLSL fragment shader from script-supplied text and keeps what a draw needs to run it.
 * Source enters as a file name, with includes expanded, or as base-64 text; both ways end in
 * compileRawCode, which puts definitions and prelude in front, creates a new program wrapper and
 * marks it dirty. Drawing code takes a snapshot with getDrawState and reports the outcome through
 * storeCompileResult, while the wrapper's activation callback sends the uniforms. For a
 * screenshot, prepareForScreenshot raises a pending flag, publishCapturedImage answers it and
 * waitUntilReady polls for that. The mutex is not recursive, so a method holding it must not call
 * another that takes it.
 */
#include "scripting/graphics/ScriptShader.h"

#include "core/compression/ZCompressor.h"
#include "core/util/MemoryBlockText.h"
#include "core/util/StoredNumber.h"
#include "core/util/Utf8.h"
#include "frontend/MainController.h"
#include "modules/dsp/VariantBuffer.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

#include <zstd.h>

#include <thread>

namespace runa
{

namespace script_shader_cpp
{

using SS = ScriptingObjects::ScriptShader;

// The cast is unchecked: the wrappers below may only be registered on a ScriptShader, as its
// constructor does.
SS& self(ApiClass* o)
{
    return *static_cast<SS*>(o);
}

// clang-format off
juce::var setFragmentShader(ApiClass* o, juce::var f) { self(o).setFragmentShader(f.toString()); return {}; }
juce::var setUniformData(ApiClass* o, juce::var id, juce::var d) { self(o).setUniformData(id.toString(), d); return {}; }
juce::var setBlendFunc(ApiClass* o, juce::var e, juce::var s, juce::var d) { self(o).setBlendFunc(static_cast<bool>(e), StoredNumber::toInt(s), StoredNumber::toInt(d)); return {}; }
juce::var fromBase64(ApiClass* o, juce::var b) { self(o).fromBase64(b.toString()); return {}; }
juce::var toBase64(ApiClass* o) { return self(o).toBase64(); }
juce::var getOpenGLStatistics(ApiClass* o) { return self(o).getOpenGLStatistics(); }
juce::var setEnableCachedBuffer(ApiClass* o, juce::var e) { self(o).setEnableCachedBuffer(static_cast<bool>(e)); return {}; }
juce::var setPreprocessor(ApiClass* o, juce::var n, juce::var v) { self(o).setPreprocessor(n.toString(), v); return {}; }
// clang-format on

juce::var makeStatistics(const juce::String& version, int major, int minor, const juce::String& vendor,
                         const juce::String& renderer, const juce::var& glsl)
{
    // The returned var takes a counted reference to the object, so nothing has to delete it.
    auto* o = new juce::DynamicObject();
    o->setProperty("VersionString", version);
    o->setProperty("Major", major);
    o->setProperty("Minor", minor);
    o->setProperty("Vendor", vendor);
    o->setProperty("Renderer", renderer);
    // A number when read from a driver, but the text "0.0.0" when no context is current.
    o->setProperty("GLSL Version", glsl);
    return juce::var(o);
}

// glGetString returns null on an error, which becomes an empty text here.
juce::String glString(GLenum name)
{
    const auto* s = reinterpret_cast<const char*>(juce::gl::glGetString(name));
    return s != nullptr ? juce::String(juce::CharPointer_UTF8(s)) : juce::String();
}

} // namespace script_shader_cpp

// One flag for all shaders, not a counter: the first ScopedScreenshotCapture to end clears it, so
// these scopes must not overlap.
std::atomic<bool> ScriptingObjects::ScriptShader::screenshotRenderActive{false};

//==============================================================================
ScriptingObjects::ScriptShader::FileParser::FileParser(MainController* mc, ProcessorWithScriptingContent* p,
                                                       const juce::String& name, juce::StringArray chain)
    : ControlledObject(mc), processor(p), fileName(name), includeChain(std::move(chain))
{
}

// The ending is matched case-sensitively: "noise" becomes "noise.glsl", "noise.glsl" stays,
// "noise.GLSL" becomes "noise.GLSL.glsl". The root name and include names both pass through here,
// so the chain test compares names of the same form.
juce::String ScriptingObjects::ScriptShader::FileParser::withShaderExtension(const juce::String& name)
{
    return name.endsWith(".glsl") ? name : name + ".glsl";
}

juce::StringArray ScriptingObjects::ScriptShader::FileParser::parse()
{
    juce::ignoreUnused(processor);
    auto* mc = getMainController();

    // Without a main controller every file reads as empty, so the result has no code rather than
    // an error.
    return expand(
        fileName,
        [mc](const juce::String& name) { return mc != nullptr ? mc->getEmbeddedScriptContent(name) : juce::String(); },
        includeChain);
}

namespace script_shader_cpp
{
/** One expansion: the lines gathered so far, the chain of the file being
    read and the bytes the expansion may still take. */
struct IncludeExpansion
{
    IncludeExpansion(const std::function<juce::String(const juce::String&)>& reader, juce::StringArray& includeChain)
        : readFile(reader), chain(includeChain)
    {
    }

    // Held by reference, like the chain: both must outlive the expansion, which expand ensures by
    // keeping it as a local.
    const std::function<juce::String(const juce::String&)>& readFile;
    // The files open at this moment, from the outermost to the one being read. add pushes its file
    // and pops it on both ways out, so a file included by two siblings is expanded twice, while
    // one that includes itself is not.
    juce::StringArray& chain;
    juce::StringArray lines;
    // Charged for each inclusion again, not once per file, because repeated includes are what
    // makes the text grow.
    juce::int64 bytesLeft = ScriptingObjects::ScriptShader::FileParser::maxExpandedTextBytes;
    bool refused = false;

    /** Appends the lines of the file, its includes expanded in place. */
    void add(const juce::String& file)
    {
        chain.add(file);
        const auto text = readFile(file);

        // with the line break of the empty line an include leaves
        bytesLeft -= static_cast<juce::int64>(text.getNumBytesAsUTF8()) + 1;

        // The whole file is charged before any of its lines is added, so a file that does not fit
        // contributes nothing but the error line.
        if (bytesLeft < 0)
        {
            refuse();
            chain.remove(chain.size() - 1);
            return;
        }

        for (const auto& line : juce::StringArray::fromLines(text))
        {
            // Set by a nested add; every level above stops here too, which keeps the "#error" line
            // the last one.
            if (refused)
                break;

            // Only a directive in the first column counts; an indented one is passed on as an
            // ordinary line.
            if (!line.startsWith("#include"))
            {
                lines.add(line);
                continue;
            }

            // For example, the line #include "noise" gives the file name noise.glsl.
            const auto included = ScriptingObjects::ScriptShader::FileParser::withShaderExtension(
                line.fromFirstOccurrenceOf("#include", false, false).trim().unquoted());

            // a file already on the chain would include itself without end
            if (chain.contains(included) || chain.size() > ScriptingObjects::ScriptShader::FileParser::maxIncludeDepth)
                continue;

            // The chain holds the root as well: at size 32 a file may still be added, as the 32nd
            // level below the root, and at size 33 the include is dropped. A dropped include
            // leaves no line at all, not even the empty one.
            add(included);

            if (!refused)
                lines.add({});
        }

        chain.remove(chain.size() - 1);
    }

    void refuse()
    {
        // Guarded so that the error line appears once, whatever number of levels call this.
        if (!refused)
            lines.add("#error the includes expand to more than " +
                      juce::String(ScriptingObjects::ScriptShader::FileParser::maxExpandedTextBytes) + " bytes");

        refused = true;
    }
};
} // namespace script_shader_cpp

// The 256 bytes leave room for the error line and the terminating zero that compressText writes:
// 4194048 + 256 is exactly the 4194304 that expandText accepts.
static_assert(ScriptingObjects::ScriptShader::FileParser::maxExpandedTextBytes + 256 <=
                  static_cast<juce::int64>(ScriptingObjects::ScriptShader::maxExpandedBytes),
              "an expanded shader must read back from its compressed form");

juce::StringArray
ScriptingObjects::ScriptShader::FileParser::expand(const juce::String& name,
                                                   const std::function<juce::String(const juce::String&)>& readFile,
                                                   juce::StringArray includeChain)
{
    // The lines are gathered in one list, so an include costs the lines it adds.
    script_shader_cpp::IncludeExpansion expansion(readFile, includeChain);
    expansion.add(withShaderExtension(name));
    // A member of a local is not moved implicitly on return; without std::move the whole list
    // would be copied.
    return std::move(expansion.lines);
}

//==============================================================================
ScriptingObjects::ScriptShader::ScopedScreenshotCapture::ScopedScreenshotCapture()
{
    screenshotRenderActive.store(true);
}

ScriptingObjects::ScriptShader::ScopedScreenshotCapture::~ScopedScreenshotCapture()
{
    screenshotRenderActive.store(false);
}

//==============================================================================
ScriptingObjects::ScriptShader::ScriptShader(ProcessorWithScriptingContent* p) : ConstScriptingObject(p, 11)
{
    namespace W = script_shader_cpp;

    // These are OpenGL's own enum values, since setBlendFunc stores the factors without any
    // mapping. The defaults 770 and 771 are thus GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA, the
    // usual alpha blending.
    addConstant("GL_ZERO", 0);
    addConstant("GL_ONE", 1);
    addConstant("GL_SRC_COLOR", 768);
    addConstant("GL_ONE_MINUS_SRC_COLOR", 769);
    addConstant("GL_DST_COLOR", 774);
    addConstant("GL_ONE_MINUS_DST_COLOR", 775);
    addConstant("GL_SRC_ALPHA", 770);
    addConstant("GL_ONE_MINUS_SRC_ALPHA", 771);
    addConstant("GL_DST_ALPHA", 772);
    addConstant("GL_ONE_MINUS_DST_ALPHA", 773);
    addConstant("GL_SRC_ALPHA_SATURATE", 776);

    addFunction(RUNA_API_NAME("setFragmentShader"), W::setFragmentShader);
    addFunction(RUNA_API_NAME("setUniformData"), W::setUniformData);
    addFunction(RUNA_API_NAME("setBlendFunc"), W::setBlendFunc);
    addFunction(RUNA_API_NAME("fromBase64"), W::fromBase64);
    addFunction(RUNA_API_NAME("toBase64"), W::toBase64);
    addFunction(RUNA_API_NAME("getOpenGLStatistics"), W::getOpenGLStatistics);
    addFunction(RUNA_API_NAME("setEnableCachedBuffer"), W::setEnableCachedBuffer);
    addFunction(RUNA_API_NAME("setPreprocessor"), W::setPreprocessor);
}

ScriptingObjects::ScriptShader::~ScriptShader()
{
    // From here on weak references give null, so the activation callback of a wrapper that
    // outlives this object does nothing.
    masterReference.clear();
}

const juce::String& ScriptingObjects::ScriptShader::getPrelude()
{
    static const juce::String prelude = juce::String("uniform float uScale;"
                                                     "uniform float iTime;"
                                                     "uniform vec2 iMouse;"
                                                     "uniform vec2 uOffset;"
                                                     "uniform vec3 iResolution;"
                                                     "vec2 _gl_fc()"
                                                     "{"
                                                     "vec2 p = vec2(pixelPos.x + uOffset.x,"
                                                     "\tpixelPos.y + uOffset.y) / uScale;"
                                                     "p.y = iResolution.y - p.y;"
                                                     "return p;"
                                                     "}"
                                                     "\n#define fragCoord _gl_fc()\n"
                                                     "#define fragColor gl_FragColor\n");
    return prelude;
}

void ScriptingObjects::ScriptShader::setFragmentShader(const juce::String& shaderFile)
{
    auto* p = getScriptProcessor();
    FileParser parser(p != nullptr ? p->getMainController() : nullptr, p, shaderFile);
    // Reading and expanding happen before the lock is taken, so a draw is not held up by them.
    const auto code = parser.parse().joinIntoString("\n");

    {
        const std::lock_guard<std::mutex> sl(lock);
        // The name is kept as given, without an added extension. Loading through fromBase64 does
        // not change it.
        shaderFileName = shaderFile;
    }

    compileRawCode(code);
}

void ScriptingObjects::ScriptShader::compileRawCode(const juce::String& code)
{
    const std::lock_guard<std::mutex> sl(lock);

    // Kept without definitions and prelude, so that setPreprocessor and toBase64 can start from
    // the bare code and nothing is prefixed twice.
    shaderCode = code;

    juce::String source;

    // Definitions come first so that they apply to the prelude and the code alike; a name STEPS
    // with value 8 gives the line "#define STEPS 8".
    for (const auto& d : preprocessorDefinitions)
        source << "#define " << d.name.toString() << " " << d.value.toString() << "\n";

    source << getPrelude() << code;
    fullSource = source;

    // the previous wrapper lives on in any draw that holds it
    compiledShader = std::make_shared<juce::OpenGLGraphicsContextCustomShader>(fullSource);
    // iTime counts from here, so each new source or changed definition restarts it at zero.
    compileTimeMs = juce::Time::getMillisecondCounterHiRes();

    // A counted pointer in the callback would form a cycle: this object owns the wrapper, the
    // wrapper owns the callback, and neither would ever be freed.
    juce::WeakReference<ScriptShader> weakThis(this);
    compiledShader->onShaderActivated = [weakThis](juce::OpenGLShaderProgram& program)
    {
        // a counted hold: the script may drop the object meanwhile
        juce::ReferenceCountedObjectPtr<ScriptShader> s(weakThis.get());

        if (s != nullptr)
            s->applyUniforms(program);
    };

    // Stays set until storeCompileResult is called for this wrapper. compileResult keeps the
    // previous outcome until then.
    dirty = true;
}

void ScriptingObjects::ScriptShader::setUniformData(const juce::String& id, const juce::var& data)
{
    // juce::Identifier does not accept an empty name.
    if (id.isEmpty())
        return;

    const std::lock_guard<std::mutex> sl(lock);
    // Takes effect at the next activation without a recompile. A value stored under iTime,
    // uOffset, iResolution or uScale is overwritten there by updateUniformData.
    uniformData.set(juce::Identifier(id), data);
}

void ScriptingObjects::ScriptShader::setBlendFunc(bool enabled, int sourceFactor, int destinationFactor)
{
    const std::lock_guard<std::mutex> sl(lock);
    blendEnabled = enabled;
    blendSource = sourceFactor;
    blendDestination = destinationFactor;
}

void ScriptingObjects::ScriptShader::fromBase64(const juce::String& b64)
{
    juce::MemoryBlock frame;

    // Text that does not decode leaves the current shader untouched.
    if (!MemoryBlockText::decode(b64, frame))
        return;

    juce::String code;
    expandText(frame, code);
    compileRawCode(code);
}

juce::String ScriptingObjects::ScriptShader::toBase64() const
{
    // The code is stored with its includes already expanded, so it loads without the files.
    // Definitions are not part of it; those set at loading time apply.
    const auto frame = compressText(getShaderCode());
    return MemoryBlockText::encode(frame.getData(), frame.getSize());
}

juce::var ScriptingObjects::ScriptShader::getOpenGLStatistics() const
{
    const std::lock_guard<std::mutex> sl(lock);
    return openGLStats;
}

void ScriptingObjects::ScriptShader::setEnableCachedBuffer(bool shouldEnable)
{
    const std::lock_guard<std::mutex> sl(lock);
    cacheEnabled = shouldEnable;
}

void ScriptingObjects::ScriptShader::setPreprocessor(const juce::String& name, const juce::var& value)
{
    {
        const std::lock_guard<std::mutex> sl(lock);

        // An empty name removes all definitions; there is no way here to remove a single one.
        if (name.isEmpty())
            preprocessorDefinitions.clear();
        else
            preprocessorDefinitions.set(juce::Identifier(name), value);
    }

    // Definitions are part of the source text, so a change needs a new wrapper. The block above
    // has released the lock by now, which both calls take themselves.
    compileRawCode(getShaderCode());
}

//==============================================================================
ScriptingObjects::ScriptShader::DrawState ScriptingObjects::ScriptShader::getDrawState() const
{
    const std::lock_guard<std::mutex> sl(lock);
    DrawState s;
    // The copied pointer keeps this wrapper alive through the draw, and is what storeCompileResult
    // expects back to recognise it.
    s.shader = compiledShader;
    s.dirty = dirty;
    s.blendEnabled = blendEnabled;
    s.blendSource = blendSource;
    s.blendDestination = blendDestination;
    return s;
}

bool ScriptingObjects::ScriptShader::compiledOk() const
{
    const std::lock_guard<std::mutex> sl(lock);
    return compileResult.wasOk();
}

juce::Result ScriptingObjects::ScriptShader::getCompileResult() const
{
    const std::lock_guard<std::mutex> sl(lock);
    return compileResult;
}

void ScriptingObjects::ScriptShader::storeCompileResult(const CompiledShader& compiled, const juce::Result& r)
{
    const std::lock_guard<std::mutex> sl(lock);

    // The script may have set a new source during the compile; the old result says nothing about
    // it, so dirty must stay set.
    if (compiled != compiledShader)
        return;

    compileResult = r;
    // Cleared after a failure as well, so a broken source counts as handled until compileRawCode
    // runs again.
    dirty = false;
}

void ScriptingObjects::ScriptShader::collectDriverStatistics()
{
    namespace W = script_shader_cpp;
    juce::var stats;

    if (juce::OpenGLContext::getCurrentContext() != nullptr)
    {
        using namespace juce::gl;
        const auto version = W::glString(GL_VERSION);

        GLint major = 0, minor = 0;
        // These two queries exist only from OpenGL 3.0 on; an older context reports an error
        // instead, and the numbers are then taken from the version text.
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        const bool majorFailed = glGetError() != GL_NO_ERROR;
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        const bool minorFailed = glGetError() != GL_NO_ERROR;

        if (majorFailed || minorFailed)
        {
            // For "2.1 Build 7" this keeps "2.1", which splits into 2 and 1.
            const auto number = version.upToFirstOccurrenceOf(" ", false, false);
            major = StoredNumber::toInt(number.upToFirstOccurrenceOf(".", false, false));
            minor = StoredNumber::toInt(number.fromFirstOccurrenceOf(".", false, false));
        }

        stats = W::makeStatistics(version, major, minor, W::glString(GL_VENDOR), W::glString(GL_RENDERER),
                                  W::glString(GL_SHADING_LANGUAGE_VERSION).getDoubleValue());
    }
    else
    {
        stats = W::makeStatistics("0.0", 0, 0, "Inactive", "Inactive", "0.0.0");
    }

    // Locked only for the assignment, so driver queries never block the script thread. A new
    // object is stored each time, so one that a script already holds does not change.
    const std::lock_guard<std::mutex> sl(lock);
    openGLStats = stats;
}

void ScriptingObjects::ScriptShader::setDrawBounds(juce::Rectangle<int> newWindowBounds, float scale)
{
    const std::lock_guard<std::mutex> sl(lock);
    windowBounds = newWindowBounds.toFloat();
    scaleFactor = scale;
}

void ScriptingObjects::ScriptShader::setAreaBounds(juce::Rectangle<int> area)
{
    const std::lock_guard<std::mutex> sl(lock);
    areaBounds = area.toFloat();
}

bool ScriptingObjects::ScriptShader::needsPixelReadback() const
{
    const std::lock_guard<std::mutex> sl(lock);
    // A pending screenshot is checked on its own because caching may be switched off after
    // prepareForScreenshot, and the waiting thread still needs its image.
    return cacheEnabled || screenshotPending.load();
}

void ScriptingObjects::ScriptShader::publishCapturedImage(const juce::Image& img)
{
    const std::lock_guard<std::mutex> sl(lock);

    if (screenshotPending.load())
    {
        // The image is stored before the flag is cleared: waitUntilReady reads the flag without
        // the lock and may return at once.
        cachedImage = img;
        screenshotPending.store(false);
    }
    else
    {
        // Outside a screenshot the image is dropped, so an outdated one cannot be shown later.
        cachedImage = {};
    }
}

juce::Image ScriptingObjects::ScriptShader::getCapturedImage() const
{
    if (!screenshotRenderActive.load())
        return {};

    const std::lock_guard<std::mutex> sl(lock);
    return cachedImage;
}

juce::NamedValueSet ScriptingObjects::ScriptShader::updateUniformData()
{
    const std::lock_guard<std::mutex> sl(lock);

    const auto now = juce::Time::getMillisecondCounterHiRes();
    // Seconds since the last compile, 1500 ms giving 1.5, rounded to the float precision the
    // uniform has.
    uniformData.set("iTime", static_cast<double>(static_cast<float>((now - compileTimeMs) * 0.001)));

    // The area is in unscaled units and the window bounds in scaled ones, so the area is scaled
    // first: window x 100, area x 10 and scale 2 give 100 - 20 = 80.
    juce::Array<juce::var> offset{static_cast<double>(windowBounds.getX() - areaBounds.getX() * scaleFactor),
                                  static_cast<double>(windowBounds.getY() - areaBounds.getY() * scaleFactor)};
    uniformData.set("uOffset", offset);

    juce::Array<juce::var> resolution{static_cast<double>(areaBounds.getWidth()),
                                      static_cast<double>(areaBounds.getHeight()), 1.0};
    uniformData.set("iResolution", resolution);
    uniformData.set("uScale", static_cast<double>(scaleFactor));

    return uniformData;
}

void ScriptingObjects::ScriptShader::applyUniforms(juce::OpenGLShaderProgram& program)
{
    // Works on a copy, so the lock is not held during the OpenGL calls.
    const auto values = updateUniformData();

    for (const auto& nv : values)
    {
        const auto name = nv.name.toString();
        const auto& v = nv.value;

        if (auto* a = v.getArray())
        {
            auto f = [a](int i) { return static_cast<GLfloat>(static_cast<double>(a->getReference(i))); };

            // Arrays become vec2, vec3 or vec4; other sizes are skipped, leaving the uniform as it
            // was.
            switch (a->size())
            {
            case 2:
                program.setUniform(name.toRawUTF8(), f(0), f(1));
                break;
            case 3:
                program.setUniform(name.toRawUTF8(), f(0), f(1), f(2));
                break;
            case 4:
                program.setUniform(name.toRawUTF8(), f(0), f(1), f(2), f(3));
                break;
            default:
                break;
            }
        }
        else if (v.isDouble())
        {
            program.setUniform(name.toRawUTF8(), static_cast<GLfloat>(static_cast<double>(v)));
        }
        else if (v.isInt() || v.isInt64())
        {
            // Sent as an integer, which OpenGL accepts for int, bool and sampler uniforms but not
            // for float ones; a float uniform needs a value stored as a double.
            program.setUniform(name.toRawUTF8(), static_cast<GLint>(StoredNumber::toInt64(v)));
        }
        else if (auto* b = dynamic_cast<juce::VariantBuffer*>(v.getObject()))
        {
            // Sets a float array uniform with one element per sample; an empty buffer is skipped.
            if (b->getNumSamples() > 0)
                program.setUniform(name.toRawUTF8(), b->getReadPointer(), b->getNumSamples());
        }
    }
}

juce::String ScriptingObjects::ScriptShader::getShaderCode() const
{
    const std::lock_guard<std::mutex> sl(lock);
    return shaderCode;
}

juce::String ScriptingObjects::ScriptShader::getFullSource() const
{
    const std::lock_guard<std::mutex> sl(lock);
    return fullSource;
}

juce::String ScriptingObjects::ScriptShader::getFileName() const
{
    const std::lock_guard<std::mutex> sl(lock);
    return shaderFileName;
}

void ScriptingObjects::ScriptShader::prepareForScreenshot()
{
    const std::lock_guard<std::mutex> sl(lock);
    // Only a shader that compiled and has caching enabled is waited for; for others waitUntilReady
    // returns 0 immediately.
    screenshotPending.store(compileResult.wasOk() && cacheEnabled);
}

// Polls without the lock, since publishCapturedImage needs it to clear the flag. Sleeps in steps
// of 200 ms and gives up after 11 of them: at 2000 the loop still runs once more, so the largest
// result is 2200.
int ScriptingObjects::ScriptShader::waitUntilReady()
{
    int waited = 0;

    while (screenshotPending.load() && waited <= 2000)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        waited += 200;
    }

    return waited;
}

//==============================================================================
juce::MemoryBlock ScriptingObjects::ScriptShader::compressText(const juce::String& text)
{
    juce::MemoryOutputStream mos(256);
    // Writes the UTF-8 bytes and a zero byte, so "abc" takes four bytes; expandText reads up to
    // that zero.
    mos.writeString(text);
    mos.flush();

    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
    juce::MemoryBlock frame;

    if (compressor.compress(mos.getMemoryBlock(), frame).failed())
        return {};

    return frame;
}

juce::Result ScriptingObjects::ScriptShader::expandText(const juce::MemoryBlock& frame, juce::String& text)
{
    text = {};

    if (frame.isEmpty())
        return juce::Result::fail("Writing to memory failed");

    // The size comes from the frame header alone, before any memory is reserved for the content.
    const auto contentSize = ZSTD_getFrameContentSize(frame.getData(), frame.getSize());

    // zstd's two special values are huge unsigned numbers that the limit would refuse anyway;
    // testing them first gives each its own message.
    if (contentSize == ZSTD_CONTENTSIZE_ERROR)
        return juce::Result::fail("Unknown frame descriptor");

    if (contentSize == ZSTD_CONTENTSIZE_UNKNOWN)
        return juce::Result::fail("Can't resolve content size");

    if (contentSize > maxExpandedBytes)
        return juce::Result::fail("Content size exceeds the limit");

    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
    juce::MemoryBlock expanded;
    const auto r = compressor.expand(frame, expanded);

    if (r.failed())
        return r;

    // up to the first zero byte
    const auto* bytes = static_cast<const char*>(expanded.getData());
    size_t length = 0;

    while (length < expanded.getSize() && bytes[length] != 0)
        ++length;

    // An empty text, stored as a single zero byte, also ends here: it reports failure and leaves
    // text empty.
    if (length == 0 || !Utf8::toText(bytes, length, text))
    {
        text = {};
        return juce::Result::fail("Creation from memory failed");
    }

    return juce::Result::ok();
}

} // namespace runa
