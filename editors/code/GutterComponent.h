#pragma once

#include "editors/code/TextDocument.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace mcl
{

/** The strip at the left of the code editor: line numbers, fold markers,
    selected and marked rows, the line where a script stopped, blinks and
    breakpoints. A breakpoint is injected into the script text before it
    compiles: its line is prefixed with script calls (Console.stop, .print,
    .blink), so the line count stays. All on the message thread.
*/
class GutterComponent : public juce::Component, public FoldableLineRange::Listener, public juce::Value::Listener
{
public:
    class Breakpoint : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Breakpoint>;
        using List = juce::ReferenceCountedArray<Breakpoint>;

        /** The listener hears of every change of the six values. */
        Breakpoint(juce::Value::Listener* listener, int line, const juce::CodeDocument& doc);
        ~Breakpoint() override;

        /** Zero-based; follows the line under edits. */
        int getLineNumber() const { return position.getLineNumber(); }
        bool matchesLine(int line) const { return getLineNumber() == line; }

        /** The condition when it is used, else "true". */
        juce::String getCondition() const;

        /** Whether the condition text (used or not) differs from "true". */
        bool hasCondition() const;

        /** A diamond with a condition, else a circle, in the unit square. */
        juce::Path createPath() const;

        /** The calls this breakpoint puts in front of the line's text. */
        juce::String getInjectedCode(const juce::String& line) const;

        juce::Value condition{juce::var("true")};
        juce::Value useCondition{juce::var(true)};
        juce::Value enabled{juce::var(true)};
        juce::Value logMessage{juce::var(juce::String())};
        juce::Value breakWhenHit{juce::var(true)};
        juce::Value blinkWhenHit{juce::var(false)};

    private:
        juce::Value::Listener* listener;
        juce::CodeDocument::Position position;
    };

    class BreakpointListener
    {
    public:
        virtual ~BreakpointListener() = default;
        virtual void breakpointsChanged(GutterComponent&) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(BreakpointListener)
    };

    /** Short flashes of lines that fade out by 0.8 every 30 ms. */
    class BlinkHandler : public juce::Timer
    {
    public:
        explicit BlinkHandler(GutterComponent& g) : gutter(g) {}

        void addBlink(int oneBasedLine);
        void clear();
        void timerCallback() override;
        void paintBlinks(juce::Graphics& g, const juce::Array<TextDocument::RowData>& rows) const;

        struct Entry
        {
            int line = 0;
            float alpha = 0.0f;
        };

        const juce::Array<Entry>& getEntries() const noexcept { return entries; }

    private:
        juce::Array<Entry> entries;
        GutterComponent& gutter;
    };

    /** Edits one breakpoint: its condition, log message and three switches. */
    class BreakpointPopup : public juce::Component, public juce::Value::Listener
    {
    public:
        explicit BreakpointPopup(Breakpoint::Ptr breakpoint);
        ~BreakpointPopup() override;

        void paint(juce::Graphics& g) override;
        void resized() override;
        void valueChanged(juce::Value& v) override;

        juce::TextEditor conditionEditor, messageEditor;
        juce::ToggleButton useConditionButton{"Use Condition"}, breakButton{"Break when hit"},
            blinkButton{"Blink when hit"};

    private:
        void refreshConditionEditor();

        juce::LookAndFeel_V4 laf;
        Breakpoint::Ptr breakpoint;
        juce::Value useConditionValue;
    };

    explicit GutterComponent(TextDocument& document);
    ~GutterComponent() override;

    /** ((digits of the line count - 1 + 4) x character width + 0.6 x font height with breakpoints) x scale. */
    float getGutterWidth() const;

    void setViewTransform(const juce::AffineTransform& newTransform);
    const juce::AffineTransform& getViewTransform() const noexcept { return transform; }
    float getScale() const noexcept { return scale; }

    /** A visible row's area in the gutter, full gutter width. */
    juce::Rectangle<float> getRowBounds(const TextDocument::RowData& row) const;

    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;

    void foldStateChanged(FoldableLineRange::WeakPtr) override { repaint(); }
    void rootWasRebuilt(FoldableLineRange::WeakPtr) override { repaint(); }
    void valueChanged(juce::Value&) override { sendBreakpointChange(); }

    void blinkLine(int oneBasedLine) { blinkHandler.addBlink(oneBasedLine); }
    const BlinkHandler& getBlinkHandler() const noexcept { return blinkHandler; }

    void setFillEnabledBreakpoints(bool shouldFill);
    bool getFillEnabledBreakpoints() const noexcept { return fillEnabledBreakpoints; }

    /** An empty message clears the mark. */
    void setMarkedLine(int line, const juce::String& message);

    /** -1 clears it. */
    void setExecutionPosition(int oneBasedLine);

    /** The zero-based line of the shown execution stop, -1 without one. */
    int getExecutionLine() const;

    Breakpoint* getBreakpointAt(int line) const;
    const Breakpoint::List& getBreakpoints() const noexcept { return breakpoints; }
    void addBreakpoint(int line);
    void removeAllBreakpoints();

    /** Prefixes every breakpoint's line with its calls; false and the code
        untouched without breakpoints. */
    bool injectBreakpointCode(juce::String& code);

    void addBreakpointListener(BreakpointListener* l);
    void removeBreakpointListener(BreakpointListener* l);

    /** The listeners in order when recompiling on change is on; a repaint in any case. */
    void sendBreakpointChange();

    void setRecompileOnBreakpointChange(bool shouldRecompile) noexcept
    {
        recompileOnBreakpointChange = shouldRecompile;
    }
    bool getRecompileOnBreakpointChange() const noexcept { return recompileOnBreakpointChange; }

    /** The width of the fold column, in unscaled pixels, measured from the right edge. */
    static constexpr float foldColumnWidth = 18.0f;

private:
    void showBreakpointMenu(Breakpoint& b, juce::Rectangle<float> rowArea);
    void showInjectedCode(Breakpoint& b, juce::Rectangle<float> rowArea);

    /** The row under a point, or -1. */
    int findRowAt(juce::Point<float> position, juce::Rectangle<float>* rowArea) const;

    TextDocument& document;
    juce::AffineTransform transform;
    float scale = 1.0f;
    Breakpoint::List breakpoints;
    juce::Array<juce::WeakReference<BreakpointListener>> breakpointListeners;
    bool recompileOnBreakpointChange = true;
    bool fillEnabledBreakpoints = false;
    BlinkHandler blinkHandler{*this};
    int hoverLine = 0;
    std::optional<juce::CodeDocument::Position> executionPosition;
    int markedLine = -1;
    juce::String markedMessage;

    JUCE_DECLARE_WEAK_REFERENCEABLE(GutterComponent)
    JUCE_DECLARE_NON_COPYABLE(GutterComponent)
};

} // namespace mcl
