/*
 * Models a parsed markdown page as a sequence of blocks, one Element subclass per kind. A block is
 * measured for a width and then painted into a rectangle; CodeBlock, ImageElement and ActionButton
 * also override createComponent() to supply a live child. Text blocks keep a layout together with
 * the width it was built for, so repeated measuring at one width can reuse it. For HTML export,
 * generateHtml() writes numbered placeholders which generateHtmlWithLinks() then fills, so the
 * order of the link list ties the two steps together. Style is read through the owning parser,
 * which therefore has to outlive its elements.
 */
#pragma once

#include "markdown/MarkdownParser.h"
#include "markdown/MarkdownTextLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace runa
{

// A forward declaration is enough for the unique_ptr in CodeBlock, provided that ~CodeBlock() is
// defined where this type is complete. Defaulting that destructor in the header would break files
// that only see this declaration.
class MarkdownCodeComponentBase;

/** One drawable block of a page: knows its height for a width, draws into
    a rectangle below its top margin, searches its text and may show a
    child component. */
class MarkdownParser::Element
{
public:
    Element(MarkdownParser& p, int line);
    virtual ~Element();

    virtual void draw(juce::Graphics& g, juce::Rectangle<float> area) = 0;
    virtual float getHeightForWidth(float width) = 0;
    virtual float getTopMargin() const = 0;
    // Returns a raw pointer, while the overriding classes each hold a unique_ptr member for their
    // component. Treat the result as borrowed: it lives no longer than the element.
    virtual juce::Component* createComponent(int maxWidth);
    virtual void searchInContent(const juce::String& searchString);
    // Appends to the caller's array, so one array can be passed along a whole page to gather the
    // images of many elements.
    virtual void addImageLinks(juce::Array<MarkdownLink>& links);
    virtual juce::String getTextToCopy() const = 0;

    /** Looks every link up in the holder's database and through the
        parser's resolvers; throws "Can't resolve link `...`" for one that
        stays unresolved. */
    virtual void prepareLinksForHtmlExport(const juce::String& baseURL);

    /** The element's HTML; its links are "{LINKn}" placeholders in the
        order of getHyperLinks(). Nothing is escaped. */
    virtual juce::String generateHtml() { return {}; }

    /** The HTML with every placeholder replaced by its link's HTML path. */
    juce::String generateHtmlWithLinks(const juce::File& rootFolder);

    /** "<tag attributes>content</tag>" and a newline. */
    /** "&", "<", ">" and '"' as entities: text and attribute values of the
        export are never markup. */
    static juce::String escapeHtml(const juce::String& text);

    static juce::String createHtmlElement(const juce::String& content, const juce::String& tag,
                                          const juce::String& attributes = {});

    /** The run's text with line feeds as "<br>". */
    static juce::String getRunTextForHtml(const juce::AttributedString& text, int runIndex);

    /** Runs as links (underlined), "b", "i", "code" or plain text; each link
        takes the next placeholder number from the counter. */
    static juce::String convertAttributedStringToHtml(const juce::AttributedString& text, int& linkCounter);

    /** The cached height when the width is unchanged. */
    float getHeightForWidthCached(float width, bool forceUpdate = false);

    float getLastHeight() const noexcept { return lastHeight; }
    int getLineNumber() const noexcept { return lineNumber; }
    const juce::Array<LinkSpan>& getHyperLinks() const noexcept { return hyperLinks; }
    const juce::Array<juce::Rectangle<float>>& getSearchResults() const noexcept { return searchResults; }
    void setSelected(bool s) noexcept { selected = s; }
    bool isSelected() const noexcept { return selected; }

protected:
    void drawHighlight(juce::Graphics& g, juce::Rectangle<float> area);
    // The base holds no text of its own, so a subclass passes its content in, as TextBlock and
    // Headline do. Nothing is returned; matches are read through getSearchResults().
    void searchInText(const juce::AttributedString& content, const juce::String& searchString);

    // Refers to the parser's current style, not a copy, so a style change is seen at the next
    // call. It dereferences parent without a check, so parent must be set first.
    const MarkdownStyle& getStyle() const noexcept { return parent->style; }

    // The position in this array is what a placeholder number refers to. Inserting, removing or
    // reordering entries between generating the HTML and filling in the links would pair a
    // placeholder with another target.
    juce::Array<LinkSpan> hyperLinks;
    bool selected = false;
    // The rectangles match the layout they were measured from, so a new width makes them out of
    // date until the search is run again.
    juce::Array<juce::Rectangle<float>> searchResults;
    StringWidthFunction widthMeasure;
    // Not owned; it must stay valid for as long as the element is used.
    MarkdownParser* parent = nullptr;
    // No real width is negative, so the first cached height request cannot match and has to
    // measure. A style change leaves the width as it was, which is what the forceUpdate argument
    // is for.
    float lastWidth = -1.0f;
    // getLastHeight() gives 0 until a height has been stored, so 0 can mean "not measured yet" as
    // well as an empty block.
    float lastHeight = 0.0f;
    int lineNumber = 0;

    JUCE_DECLARE_NON_COPYABLE(Element)
};

/** A paragraph. */
class MarkdownParser::TextBlock : public Element
{
public:
    TextBlock(MarkdownParser& p, int line);

    void draw(juce::Graphics& g, juce::Rectangle<float> area) override;
    float getHeightForWidth(float width) override;
    float getTopMargin() const override { return 10.0f; }
    void searchInContent(const juce::String& s) override { searchInText(content, s); }
    juce::String getTextToCopy() const override { return content.getText(); }
    juce::String generateHtml() override;

    const juce::AttributedString& getContent() const noexcept { return content; }

private:
    juce::AttributedString content;
    MarkdownTextLayout layout;
    const float padding = 5.0f;
    // This pair describes the layout member, separately from the width and height kept in the base
    // class. The layout is only right for this width; -1 marks that none has been built.
    float lastLayoutWidth = -1.0f;
    float lastLayoutHeight = -1.0f;
};

/** A heading of level 1 to 4 with an optional icon. */
class MarkdownParser::Headline : public Element
{
public:
    Headline(MarkdownParser& p, int line, int level, const juce::String& imageUrl, const juce::AttributedString& text,
             bool isFirstElement);

    void draw(juce::Graphics& g, juce::Rectangle<float> area) override;
    float getHeightForWidth(float width) override;
    float getTopMargin() const override { return topMargin; }
    void searchInContent(const juce::String& s) override { searchInText(content, s); }
    void addImageLinks(juce::Array<MarkdownLink>& links) override;
    juce::String getTextToCopy() const override { return content.getText(); }
    juce::String generateHtml() override;

    const juce::String& getAnchorURL() const noexcept { return anchorURL; }
    int getLevel() const noexcept { return headlineLevel; }
    // Public and writable, unlike anchorURL. It stays 0 until set, which cannot be told apart from
    // an anchor at the very top of the page.
    float anchorY = 0.0f;

private:
    // Held per heading, where the other blocks return a constant or a value scaled from the font
    // size.
    float topMargin = 0.0f;
    float bottomMargin = 10.0f;
    juce::String anchorURL;
    juce::AttributedString content;
    MarkdownTextLayout layout;
    int headlineLevel = 1;
    bool isFirst = false;
    MarkdownLink imageURL;
    // A default juce::Image is null, so test isValid() before using its size or pixels; the icon
    // is optional.
    juce::Image img;
};

/** A line across the page. */
class MarkdownParser::HorizontalRuler : public Element
{
public:
    using Element::Element;

    void draw(juce::Graphics& g, juce::Rectangle<float> area) override;
    // Independent of the width. The top margin is reported separately, so a ruler accounts for 10
    // + 22 = 32 units of page height.
    float getHeightForWidth(float) override { return 22.0f; }
    float getTopMargin() const override { return 10.0f; }
    juce::String getTextToCopy() const override { return {}; }
};

/** Items with a bullet each. */
class MarkdownParser::BulletPointList : public Element
{
public:
    // The two vectors are parallel: links[i] belongs to items[i], and both describe rows[i]. Keep
    // them the same length and in the same order.
    BulletPointList(MarkdownParser& p, int line, const std::vector<juce::AttributedString>& items,
                    const std::vector<juce::Array<LinkSpan>>& links);

    void draw(juce::Graphics& g, juce::Rectangle<float> area) override;
    float getHeightForWidth(float width) override;
    float getTopMargin() const override { return 10.0f; }
    void searchInContent(const juce::String& s) override;
    juce::String getTextToCopy() const override;
    juce::String generateHtml() override;

    // EnumerationList inherits generateHtml() and changes just this tag. Virtual calls made in the
    // BulletPointList constructor would still get "ul", even for a numbered list.
    virtual juce::String getListTag() const { return "ul"; }

    int getNumItems() const noexcept { return (int)rows.size(); }
    // No bounds check: i must be from 0 to getNumItems() - 1. A negative i turns into a huge index
    // through the cast.
    juce::String getItemText(int i) const { return rows[(size_t)i].content.getText(); }

protected:
    // The per-item hook that lets a subclass change the marker while sharing draw() and the row
    // layout.
    virtual void drawMarker(juce::Graphics& g, int index, juce::Rectangle<float> rowArea);

    struct Row
    {
        juce::AttributedString content;
        MarkdownTextLayout layout;
        // Links kept per item. convertAttributedStringToHtml() takes its counter by reference, so
        // numbering can run on across rows: starting at 0, a row with two links takes 0 and 1, and
        // the next row's link takes 2.
        juce::Array<LinkSpan> rowLinks;
    };

    const float topPadding = 8.0f;
    const float itemGap = 10.0f;
    std::vector<Row> rows;
    float lastLayoutWidth = -1.0f;
    float lastLayoutHeight = -1.0f;
};

/** Items numbered from 1. */
class MarkdownParser::EnumerationList : public BulletPointList
{
public:
    using BulletPointList::BulletPointList;

    juce::String getListTag() const override { return "ol"; }
    juce::String getTextToCopy() const override;

protected:
    // Rows are stored from index 0 but numbered from 1, so rows[0] carries the number 1.
    void drawMarker(juce::Graphics& g, int index, juce::Rectangle<float> rowArea) override;
};

/** A boxed side note. */
class MarkdownParser::Comment : public Element
{
public:
    Comment(MarkdownParser& p, int line);

    void draw(juce::Graphics& g, juce::Rectangle<float> area) override;
    float getHeightForWidth(float width) override;
    float getTopMargin() const override { return getMargin(); }
    void searchInContent(const juce::String& s) override;
    juce::String getTextToCopy() const override { return content.getText(); }
    juce::String generateHtml() override;

    // Scales with the font size: 17 gives 17 / 17 * 12 = 12, and 34 gives 24. It also serves as
    // the top margin, so a style change moves the box as well as resizing it.
    float getMargin() const { return getStyle().fontSize / 17.0f * marginFactor; }

private:
    const float marginFactor = 12.0f;
    float lastLayoutWidth = -1.0f;
    float lastLayoutHeight = -1.0f;
    MarkdownTextLayout layout;
    juce::AttributedString content;
};

/** Fenced code, shown by a code component. */
class MarkdownParser::CodeBlock : public Element
{
public:
    CodeBlock(MarkdownParser& p, int line, const juce::String& code, int syntax);
    ~CodeBlock() override;

    // Empty because the code is shown by the child component from createComponent(), not painted
    // on the page.
    void draw(juce::Graphics&, juce::Rectangle<float>) override {}
    float getHeightForWidth(float width) override;
    float getTopMargin() const override { return 30.0f; }
    juce::Component* createComponent(int maxWidth) override;
    void searchInContent(const juce::String& s) override;
    void addImageLinks(juce::Array<MarkdownLink>& links) override;
    juce::String getTextToCopy() const override { return code; }
    juce::String generateHtml() override;

    const juce::String& getCode() const noexcept { return code; }
    int getSyntax() const noexcept { return syntax; }

    bool useSnapshot = false;

private:
    // Being const, it cannot store the result in codeComponent. The caller owns the new component
    // and decides whether to keep it or to use it once and drop it.
    std::unique_ptr<MarkdownCodeComponentBase> makeComponent(int width) const;

    // Owned here, so the component is destroyed with the block; whatever displays it must not
    // delete it.
    std::unique_ptr<MarkdownCodeComponentBase> codeComponent;
    juce::String code;
    int syntax = 0;
    float fixedWidth = -1.0f;
    float fixedHeight = -1.0f;
};

/** A table with a header row and body rows of text or image cells. */
class MarkdownParser::MarkdownTable : public Element
{
public:
    struct Cell
    {
        juce::AttributedString content;
        MarkdownTextLayout layout;
        MarkdownLink imageLink;
        int index = -1;
        juce::Rectangle<float> area;
        int widthValue = 0;
        juce::Image image;
        juce::Array<LinkSpan> links;
    };

    struct Row
    {
        /** Lays every cell out at the width from y; returns the new y. */
        float layout(float width, float& y, MarkdownParser& parser);
        // Const, so it cannot lay cells out itself: layout() has to run for the current width
        // first, or the cell areas are still empty.
        void draw(juce::Graphics& g, juce::Rectangle<float> area, float yOffset) const;

        float margin = 8.0f;
        std::vector<Cell> cells;
        int index = -1;
        float height = -1.0f;
        int total = 0;
    };

    // The cell records come in by non-const reference and may be changed here, so do not rely on
    // their contents afterwards. One widths array covers the whole table.
    MarkdownTable(MarkdownParser& p, int line, std::vector<CellRecord>& headerCells, const juce::Array<int>& widths,
                  std::vector<std::vector<CellRecord>>& bodyRows);

    void draw(juce::Graphics& g, juce::Rectangle<float> area) override;
    float getHeightForWidth(float width) override;
    float getTopMargin() const override { return 10.0f; }
    void addImageLinks(juce::Array<MarkdownLink>& links) override;
    // Copying yields this fixed word, not the cell texts.
    juce::String getTextToCopy() const override { return "Table"; }
    juce::String generateHtml() override;

    const Row& getHeaders() const noexcept { return headers; }
    const std::vector<Row>& getRows() const noexcept { return rows; }

private:
    Row makeRow(std::vector<CellRecord>& cells, const juce::Array<int>& widths, int index) const;

    Row headers;
    std::vector<Row> rows;
    float lastLayoutWidth = -1.0f;
    float lastLayoutHeight = -1.0f;
    // A copy of its own, so later changes to the parser's style do not reach it by themselves,
    // unlike getStyle().
    MarkdownStyle styleData;
};

/** A picture; GIFs get a player overlay. */
class MarkdownParser::ImageElement : public Element
{
public:
    class GifPlayer;

    ImageElement(MarkdownParser& p, int line, const juce::String& name, const juce::String& url);
    ~ImageElement() override;

    void draw(juce::Graphics& g, juce::Rectangle<float> area) override;
    float getHeightForWidth(float width) override;
    float getTopMargin() const override { return 30.0f; }
    juce::Component* createComponent(int maxWidth) override;
    void addImageLinks(juce::Array<MarkdownLink>& links) override { links.add(imageURL); }
    juce::String getTextToCopy() const override { return imageName; }
    juce::String generateHtml() override;

    const MarkdownLink& getImageLink() const noexcept { return imageURL; }

private:
    // Held as a plain juce::Component, whose virtual destructor lets GifPlayer stay just declared
    // in this header.
    std::unique_ptr<juce::Component> player;
    bool isGIF = false;
    juce::Image img;
    float lastImageWidth = -1.0f;
    juce::String imageName;
    MarkdownLink imageURL;
};

/** A button that follows its link. */
class MarkdownParser::ActionButton : public Element, public juce::Button::Listener
{
public:
    ActionButton(MarkdownParser& p, int line, const juce::String& text, const juce::String& url);
    ~ActionButton() override;

    void draw(juce::Graphics&, juce::Rectangle<float>) override {}
    float getHeightForWidth(float) override;
    float getTopMargin() const override { return 20.0f; }
    juce::Component* createComponent(int maxWidth) override;
    juce::String getTextToCopy() const override { return text; }
    void buttonClicked(juce::Button*) override;

    const juce::String& getText() const noexcept { return text; }
    const juce::String& getUrl() const noexcept { return url; }

private:
    struct ButtonLookAndFeel : public juce::LookAndFeel_V3
    {
        // Copies the style, so the button keeps the look it was created with until this member is
        // assigned again.
        explicit ButtonLookAndFeel(const MarkdownStyle& s) : style(s) {}
        void drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour&, bool over,
                                  bool down) override;
        void drawButtonText(juce::Graphics& g, juce::TextButton& b, bool, bool) override;
        MarkdownStyle style;
    };

    // Must stay declared before button. Members are destroyed in reverse order, so the button goes
    // first and never refers to a look-and-feel that is already gone.
    ButtonLookAndFeel laf;
    std::unique_ptr<juce::TextButton> button;
    juce::String text;
    juce::String url;

    // Lets code hold a juce::WeakReference to this element, which turns null once it is deleted.
    // That matters around a click, since following a link may replace the page that holds the
    // button.
    JUCE_DECLARE_WEAK_REFERENCEABLE(ActionButton)
};

} // namespace runa
