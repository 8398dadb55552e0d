#pragma once

#include "core/objects/ControlledObject.h"
#include "scripting/api/Content.h"
#include "scripting/api/ScriptingObjects.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace runa
{

class MainController;

/** A GLSL fragment shader a paint routine fills an area with. The script
    thread sets its source, uniforms and settings; the drawing code compiles
    the source at the next OpenGL draw and reads the settings at every draw.
    Everything the two sides share is guarded by one lock; the compiled
    program wrapper is swapped as a counted pointer, so a source change never
    destroys the wrapper that a draw is using. */
class ScriptingObjects::ScriptShader : public ConstScriptingObject, public ScriptingApi::Content::ScreenshotListener
{
public:
    using CompiledShader = std::shared_ptr<juce::OpenGLGraphicsContextCustomShader>;

    /** Reads a ".glsl" file of the embedded script files with its includes
        expanded; a file is expanded at most once along one include chain. */
    class FileParser : public ControlledObject
    {
    public:
        FileParser(MainController* mc, ProcessorWithScriptingContent* p, const juce::String& fileName,
                   juce::StringArray includeChain = {});

        /** The lines of the file, every include line replaced by the lines of
            its file and one empty line. */
        juce::StringArray parse();

        /** The same expansion over a text, the files coming from a reader. */
        static juce::StringArray expand(const juce::String& fileName,
                                        const std::function<juce::String(const juce::String&)>& readFile,
                                        juce::StringArray includeChain = {});

        /** The name with ".glsl" appended when it lacks that ending. */
        static juce::String withShaderExtension(const juce::String& name);

        /** Nested include levels beyond this are dropped. */
        static constexpr int maxIncludeDepth = 32;

        /** Files that include each other repeatedly can expand to far more
            than their size: past the bytes a shader's compressed form reads
            back (maxExpandedBytes, less room for the error line) the
            expansion stops at an "#error" line, so that the compile says
            why. */
        static constexpr juce::int64 maxExpandedTextBytes = 4 * 1024 * 1024 - 256;

    private:
        ProcessorWithScriptingContent* processor;
        juce::String fileName;
        juce::StringArray includeChain;
    };

    /** Sets the process-wide screenshot flag while it lives: draws then show
        each shader's captured image instead of running the shader. */
    struct ScopedScreenshotCapture
    {
        ScopedScreenshotCapture();
        ~ScopedScreenshotCapture();

        JUCE_DECLARE_NON_COPYABLE(ScopedScreenshotCapture)
    };

    /** What one draw needs, copied under the lock. */
    struct DrawState
    {
        CompiledShader shader;
        bool dirty = false;
        bool blendEnabled = false;
        int blendSource = 770;
        int blendDestination = 771;
    };

    explicit ScriptShader(ProcessorWithScriptingContent* p);
    ~ScriptShader() override;

    juce::Identifier objectTypeId() const override { return "ScriptShader"; }
    juce::String debugNameText() const override { return "ScriptShader"; }
    bool wrappedObjectExists() const override { return true; }

    // script methods
    void setFragmentShader(const juce::String& shaderFile);
    void setUniformData(const juce::String& id, const juce::var& data);
    void setBlendFunc(bool enabled, int sourceFactor, int destinationFactor);
    void fromBase64(const juce::String& b64);
    juce::String toBase64() const;
    juce::var getOpenGLStatistics() const;
    void setEnableCachedBuffer(bool shouldEnable);
    void setPreprocessor(const juce::String& preprocessorString, const juce::var& value);

    /** Compiles a code text: definitions, prelude and code become the full
        source of a new program wrapper, built at the next draw. */
    void compileRawCode(const juce::String& code);

    /** The uniform declarations and fragment helpers put before every code. */
    static const juce::String& getPrelude();

    // drawing side
    DrawState getDrawState() const;
    bool compiledOk() const;
    juce::Result getCompileResult() const;
    /** Stores the result for the wrapper that was compiled; a wrapper that a
        newer source replaced in the meantime leaves the shader dirty. */
    void storeCompileResult(const CompiledShader& compiled, const juce::Result& r);
    /** Rebuilds the statistics from the current OpenGL context, or the
        "Inactive" object without one. */
    void collectDriverStatistics();
    void setDrawBounds(juce::Rectangle<int> windowBounds, float scale);
    void setAreaBounds(juce::Rectangle<int> area);
    bool needsPixelReadback() const;
    void publishCapturedImage(const juce::Image& img);
    juce::Image getCapturedImage() const;

    static bool isScreenshotRenderActive() noexcept { return screenshotRenderActive.load(); }

    /** Sets the uniforms on the program; what the activation callback runs. */
    void applyUniforms(juce::OpenGLShaderProgram& program);

    /** The uniform values the next activation sets, with the four built-in
        ones brought up to date. */
    juce::NamedValueSet updateUniformData();

    juce::String getShaderCode() const;
    juce::String getFullSource() const;
    juce::String getFileName() const;

    // screenshot listener
    void prepareForScreenshot() override;
    int waitUntilReady() override;

    /** Texts of the compressed form: the UTF-8 text with a zero byte in one
        zstd frame. Frames that do not state a content size, or state more
        than maxExpandedBytes, are refused before anything is allocated. */
    static juce::MemoryBlock compressText(const juce::String& text);
    static juce::Result expandText(const juce::MemoryBlock& frame, juce::String& text);

    static constexpr size_t maxExpandedBytes = 4 * 1024 * 1024;

private:
    static std::atomic<bool> screenshotRenderActive;

    mutable std::mutex lock;

    juce::Image cachedImage;
    float scaleFactor = 1.0f;
    juce::String fullSource;
    juce::NamedValueSet uniformData;
    juce::var openGLStats;
    CompiledShader compiledShader;
    bool dirty = false;
    double compileTimeMs = 0.0;
    juce::Rectangle<float> windowBounds;
    juce::Rectangle<float> areaBounds;
    bool blendEnabled = false;
    bool cacheEnabled = false;
    int blendSource = 770;
    int blendDestination = 771;
    juce::NamedValueSet preprocessorDefinitions;
    std::atomic<bool> screenshotPending{false};
    juce::String shaderCode;
    juce::String shaderFileName;
    juce::Result compileResult = juce::Result::fail("uncompiled");

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptShader)
};

} // namespace runa
