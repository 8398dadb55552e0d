#pragma once

#include "core/objects/ControlledObject.h"
#include "css/StyleSheetCollection.h"
#include "resources/pools/PoolItemRef.h"
#include "scripting/graphics/GraphicsObject.h"

#include <memory>
#include <mutex>
#include <optional>

namespace runa
{
class RunaJavascriptEngine;
}

namespace runa
{

/** The script object through which an interface script replaces the drawing
    of widgets: it keeps draw functions by name, images, a font and style
    sheet code. Looks of the Laf family ask it for a function and call it with
    a Graphics object and a property object describing the widget; what the
    function records is painted at once. */
class ScriptingObjects::ScriptedLookAndFeel : public ConstScriptingObject,
                                              public ControlledObject,
                                              public GraphicsObject::ImageProvider
{
public:
    class LafBase;
    class Laf;
    class LocalLaf;
    class CSSLaf;

    ScriptedLookAndFeel(ProcessorWithScriptingContent* p, bool isGlobal);
    ~ScriptedLookAndFeel() override;

    juce::Identifier objectTypeId() const override { return "ScriptLookAndFeel"; }
    bool wrappedObjectExists() const override { return true; }
    int debugChildCount() const override;
    std::shared_ptr<DebugInformationBase> debugChildAt(int index) const override;

    /** Stores a callable value under the name; anything else is ignored. */
    void registerFunction(const juce::var& functionName, const juce::var& function);
    void setGlobalFont(const juce::String& fontName, float fontSize);
    void loadImage(const juce::String& imageFile, const juce::String& prettyName);
    void unloadAllImages();
    bool isImageLoaded(const juce::String& prettyName) const;
    void setInlineStyleSheet(const juce::String& code);
    void setStyleSheet(const juce::String& fileName);
    void setStyleSheetProperty(const juce::String& variableId, const juce::var& value, const juce::String& type);

    /** Whether a callable function is registered under the name. */
    bool hasFunction(const juce::Identifier& functionName) const;

    /** Runs the draw function for the component (which may be null) and
        paints its recording onto g; false when nothing is registered under
        the name or an earlier call failed. Takes the script lock; while a
        compile runs the last recording is painted and the script not called. */
    bool callWithGraphics(juce::Graphics& g, const juce::Identifier& functionName, juce::var argumentObject,
                          juce::Component* c);

    /** Calls a value-returning function; undefined when nothing is
        registered, the script throws or a compile runs. */
    juce::var callDefinedFunction(const juce::Identifier& functionName, juce::var* args, int numArgs);

    juce::Image getLoadedImage(const juce::String& prettyName) const override;

    /** The font setGlobalFont() chose, else getDefaultFont(), taken when it
        is first asked for (its typeface is made then). */
    juce::Font getGlobalFont() const;
    const juce::String& getStyleSheetCode() const noexcept { return styleSheetCode; }
    const juce::String& getStyleSheetName() const noexcept { return styleSheetName; }
    juce::ValueTree getAdditionalProperties() const { return additionalProperties; }

    /** The sheets parsed from the last style-sheet code. */
    const simple_css::StyleSheet::Collection& getStyleSheets() const noexcept { return css; }
    const juce::String& getLastError() const noexcept { return lastError; }
    int getNumCachedGraphics() const noexcept { return graphicsCache.size(); }

    /** The draw function names offered for completion. */
    static const juce::StringArray& getAllFunctionNames();

    /** "Lato Bold" at 14 from the controller's fonts. */
    static juce::Font getDefaultFont(const MainController* mc);

    /** The look of dialogs: a Laf while the controller holds a script
        look-and-feel, else the plain alert look. */
    static juce::LookAndFeel* createAlertWindowLookAndFeel(MainController* mc);

    /** The controller's framework-wide look while a script look-and-feel is
        registered on it: a Laf (MainController::setScriptLookAndFeelFactory). */
    static std::unique_ptr<juce::LookAndFeel> createGlobalLookAndFeel(MainController& mc);

private:
    struct GraphicsEntry
    {
        juce::ReferenceCountedObjectPtr<GraphicsObject> g;
        juce::Identifier functionName;
        juce::Component* component = nullptr;
        juce::Component::SafePointer<juce::Component> alive;
    };

    struct ImageEntry
    {
        PoolItemRef<juce::Image> image;
        juce::String prettyName;
    };

    juce::var getFunction(const juce::Identifier& name) const;
    GraphicsObject* getGraphics(const juce::Identifier& functionName, juce::Component* c);
    void applyStyleSheetCode(const juce::String& code);
    ReadWriteSpinLock* getCompileLock() const;

    mutable std::mutex globalFontLock;
    mutable std::optional<juce::Font> globalFont;
    juce::Array<GraphicsEntry> graphicsCache;
    juce::String styleSheetCode;
    juce::String styleSheetName;
    simple_css::StyleSheet::Collection css;
    juce::var functions;
    juce::Array<juce::var> retiredFunctions;
    mutable juce::SpinLock functionLock;
    const bool isGlobal;
    juce::Array<ImageEntry> loadedImages;
    juce::String lastError;
    juce::ValueTree additionalProperties{"additionalProperties"};

    // the engine whose functions this object holds; a recompiled script has another
    juce::WeakReference<RunaJavascriptEngine> engine;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptedLookAndFeel)
};

/** Mix-in of every look that can draw through a script look-and-feel. */
class ScriptingObjects::ScriptedLookAndFeel::LafBase
{
public:
    virtual ~LafBase();

    /** The owning script look-and-feel, null when there is none. */
    virtual ScriptedLookAndFeel* getScriptedLookAndFeel() const = 0;

    bool functionDefined(const juce::Identifier& name) const;
};

} // namespace runa
