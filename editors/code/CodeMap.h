#pragma once

#include "editors/code/Selection.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <vector>

namespace mcl
{

class TextDocument;

/** The overview strip beside the full editor: every character of a window
    of the document as a small mark in its token colour, the visible lines as
    a grey box, the selections in blue. A click animates the editor to the
    clicked line, a drag scrolls through the whole document, and hovering
    shows a magnified preview beside the map. Documents of 10,000 lines or
    more are neither scanned nor drawn. Message thread only.
*/
class CodeMap : public juce::Component,
                public juce::CodeDocument::Listener,
                public juce::Timer,
                public Selection::Listener
{
public:
    static constexpr int maxLines = 10000;
    static constexpr int rebuildDelayMilliseconds = 300;
    static constexpr int animationIntervalMilliseconds = 60;

    struct Entry
    {
        int line = 0;
        bool upperCase = false;
        juce::Colour colour;
        int position = 0;
        juce::Rectangle<float> area;
    };

    /** The magnified code under the mouse, placed left of the map. */
    class HoverPreview : public juce::Component
    {
    public:
        explicit HoverPreview(CodeMap& parentMap, int line);

        void setCentreLine(int line);
        int getCentreLine() const noexcept { return centreLine; }

        void paint(juce::Graphics& g) override;

    private:
        CodeMap& map;
        juce::Range<int> previewLines;
        int centreLine = 0;
        float scale = 1.0f;
    };

    /** Rebuilds the map once, a while after the last change. */
    class DelayedUpdater : public juce::Timer
    {
    public:
        explicit DelayedUpdater(CodeMap& m) : map(m) {}
        void timerCallback() override;

    private:
        CodeMap& map;
    };

    explicit CodeMap(TextDocument& document);
    ~CodeMap() override;

    /** The marks again, from the text and the full editor's tokeniser. */
    void rebuild();

    bool isActive() const;
    bool isDirty() const noexcept { return dirty; }
    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    int lineAtY(float y) const;
    float yOfLine(int line) const;

    void updateMapLines(juce::Range<int> displayed);
    juce::Range<int> getDisplayedLines() const noexcept { return displayedLines; }

    void setHoverPreviewEnabled(bool shouldBeEnabled);
    bool isHoverPreviewEnabled() const noexcept { return hoverPreviewEnabled; }
    HoverPreview* getHoverPreview() const noexcept { return hoverPreview.get(); }

    /** Removes the preview after a short fade. */
    void deleteHoverPreview();

    /** The preview's bounds in the full editor for a mouse at y in the map. */
    juce::Rectangle<int> getPreviewBounds(float mouseY) const;

    float getCurrentLine() const noexcept { return currentLine; }
    float getTargetLine() const noexcept { return targetLine; }
    bool isDragging() const noexcept { return dragging; }

    /** The alpha of a character's mark: clamp(h + 0.4, 0, 1) with a hash h of the code. */
    static float getAlphaFor(juce::juce_wchar c);

    void paint(juce::Graphics& g) override;
    void resized() override { rebuild(); }
    void visibilityChanged() override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void timerCallback() override;

    void codeDocumentTextInserted(const juce::String&, int) override { startDelayedUpdate(); }
    void codeDocumentTextDeleted(int, int) override { startDelayedUpdate(); }
    void selectionChanged() override { startDelayedUpdate(); }
    void displayedLineRangeChanged(juce::Range<int> newRange) override { updateMapLines(newRange); }

private:
    void startDelayedUpdate() { delayedUpdater.startTimer(rebuildDelayMilliseconds); }
    void showWidthMenu();

    /** Moves the displayed range to start at the line, keeping its length. */
    void setDisplayedStart(int start);

    TextDocument& document;
    std::vector<Entry> entries;
    bool dirty = true;
    bool hoverPreviewEnabled = true;
    std::unique_ptr<HoverPreview> hoverPreview;
    float currentLine = -1.0f, targetLine = -1.0f;
    int hoveredLine = -1;
    bool dragging = false;
    juce::Range<int> displayedLines;
    juce::Range<int> mapLines;
    float columnWidth = 0.0f, rowHeight = 0.0f;
    DelayedUpdater delayedUpdater{*this};

    JUCE_DECLARE_NON_COPYABLE(CodeMap)
};

} // namespace mcl
