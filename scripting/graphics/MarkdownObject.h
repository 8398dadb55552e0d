#pragma once

#include "markdown/MarkdownParser.h"
#include "scripting/api/ScriptingObjects.h"
#include "scripting/graphics/DrawActions.h"

namespace runa
{

/** The markdown renderer a script draws with "drawMarkdownText": it owns one
    markdown action, which every recorded drawing of it shares, so each paint
    shows the renderer's current text and area. */
class ScriptingObjects::MarkdownObject : public ConstScriptingObject
{
public:
    /** Answers image links from a script's list of entries: a path filled
        into a square of the asked width, or an image of the pool. */
    class ScriptedImageProvider : public MarkdownParser::ImageProvider
    {
    public:
        struct Entry
        {
            juce::String url;
            bool isPath = false;
            juce::Path path;
            juce::Colour colour{0xff888888};
            juce::Image image;
        };

        ScriptedImageProvider(MarkdownParser* parent, std::vector<Entry> entries);

        /** Squares wider than this are not made. */
        static constexpr int maxPathImageWidth = 4096;

        int getPriority() const override { return 5; }
        juce::Image getImage(const MarkdownLink& link, float width) override;
        MarkdownParser::ImageProvider* clone(MarkdownParser* newParent) const override;
        juce::Identifier getId() const override { return "ScriptedImageProvider"; }

        const std::vector<Entry>& getEntries() const noexcept { return entries; }

    private:
        const std::vector<Entry> entries;
    };

    explicit MarkdownObject(ProcessorWithScriptingContent* p);
    ~MarkdownObject() override;

    juce::Identifier objectTypeId() const override { return "MarkdownRenderer"; }
    juce::String debugNameText() const override { return "MarkdownRenderer"; }
    bool wrappedObjectExists() const override { return true; }

    DrawActions::MarkdownAction* getMarkdownAction() const noexcept { return action.get(); }

    void setText(const juce::var& markdownText);

    /** The style as an object with colours as numbers. */
    juce::var getStyleData() const;

    /** A default style filled from the object; named fonts come from the controller. */
    void setStyleData(const juce::var& styleData);

    /** Stores the area (an invalid one as empty) and gives the text's height
        at its width. */
    float setTextBounds(const juce::var& area);

    /** Entries of "URL", "Type" ("Path" or an image), "Data" and "Colour"
        for paths, "Reference" for pool images. */
    void setImageProvider(const juce::var& data);

private:
    const juce::ReferenceCountedObjectPtr<DrawActions::MarkdownAction> action;
};

} // namespace runa
