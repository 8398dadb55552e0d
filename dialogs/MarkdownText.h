#pragma once

#include "dialogs/Dialog.h"
#include "markdown/MarkdownParser.h"

namespace runa
{
class SimpleMarkdownDisplay;
}

namespace runa::multipage::factory
{

/** Images of markdown links "/" + id from the dialog's image assets. */
class AssetImageProvider : public MarkdownParser::ImageProvider
{
public:
    AssetImageProvider(MarkdownParser* parent, State* s) : ImageProvider(parent), state(s) {}

    /** Asked before the parser's own provider. */
    int getPriority() const override { return 5; }

    juce::Image getImage(const MarkdownLink& link, float width) override;
    ImageProvider* clone(MarkdownParser* newParent) const override { return new AssetImageProvider(newParent, state); }
    juce::Identifier getId() const override { return "AssetImageProvider"; }

private:
    State* state;
};

/** A block of markdown with "$" names of state values and text assets. */
class MarkdownText : public Dialog::PageBase
{
public:
    /** Deepest nesting of names inside values. */
    static constexpr int MaxReplaceDepth = 16;

    MarkdownText(Dialog& d, int width, const juce::var& obj);
    ~MarkdownText() override;

    static const juce::Identifier& getStaticId();
    DefaultProperties getDefaultProperties() const override;

    /** Replaces "$" + name by the text of the global state value of that
        name, resolving names inside values too; a name met again inside its
        own expansion reads as empty. */
    static juce::String replaceVariables(const juce::String& text, const State& state);

    void postInit() override;
    void resized() override;
    juce::Result checkGlobalState(const juce::var&) override { return juce::Result::ok(); }

    SimpleMarkdownDisplay& getDisplay() const noexcept { return *display; }

private:
    int width;
    std::unique_ptr<SimpleMarkdownDisplay> display;
};

/** A wrapping row of toggle buttons storing the texts of the selected ones. */
class TagList : public Dialog::PageBase, public juce::Button::Listener
{
public:
    TagList(Dialog& d, int width, const juce::var& obj);
    ~TagList() override;

    DefaultProperties getDefaultProperties() const override;

    void postInit() override;
    void loadValue() override;
    void buttonClicked(juce::Button* b) override;
    juce::Result checkGlobalState(const juce::var&) override { return juce::Result::ok(); }

    juce::OwnedArray<juce::TextButton> buttons;
};

} // namespace runa::multipage::factory
