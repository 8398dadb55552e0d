#pragma once

#include "dialogs/Dialog.h"

namespace runa::simple_css
{
class CSSImage;
}

namespace runa::multipage
{
class EventConsole;
}

namespace runa::multipage::factory
{

/** Empty room; its height comes from its style. */
class Spacer : public Dialog::PageBase
{
public:
    Spacer(Dialog& d, int width, const juce::var& obj);
    juce::Result checkGlobalState(const juce::var&) override { return juce::Result::ok(); }
};

/** One line of "Text" styled by CSS; the element's id and classes go to its text. */
class SimpleText : public Dialog::PageBase
{
public:
    SimpleText(Dialog& d, int width, const juce::var& obj);

    DefaultProperties getDefaultProperties() const override;

    void postInit() override;
    juce::Result checkGlobalState(const juce::var&) override { return juce::Result::ok(); }
};

/** An image asset, or a web image loaded on the image loader's thread. */
class Image : public Dialog::PageBase
{
public:
    Image(Dialog& d, int width, const juce::var& obj);
    ~Image() override;

    void postInit() override;
    juce::Result checkGlobalState(const juce::var&) override { return juce::Result::ok(); }

    simple_css::CSSImage& getImageComponent() const noexcept { return *imageComponent; }

private:
    std::unique_ptr<simple_css::CSSImage> imageComponent;
};

/** The event console of the dialog state. */
class EventLogger : public Dialog::PageBase
{
public:
    EventLogger(Dialog& d, int width, const juce::var& obj);
    ~EventLogger() override;

    void resized() override;
    juce::Result checkGlobalState(const juce::var&) override { return juce::Result::ok(); }

    EventConsole& getConsole() const noexcept { return *console; }

private:
    std::unique_ptr<EventConsole> console;
};

/** Elements written as HTML markup in "Code". */
class HtmlElement : public Dialog::PageBase
{
public:
    HtmlElement(Dialog& d, int width, const juce::var& obj);
    ~HtmlElement() override;

    void postInit() override;
    juce::Result checkGlobalState(const juce::var&) override { return juce::Result::ok(); }
    void forEachChild(const std::function<void(PageBase&)>& f) override;

    int getNumBuiltChildren() const { return children.size(); }

private:
    juce::OwnedArray<PageBase> children;
};

/** The type name of an element in a red box; not a registered type. */
class Type : public Dialog::PageBase
{
public:
    Type(Dialog& d, int width, const juce::var& obj);

    DefaultProperties getDefaultProperties() const override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    juce::Result checkGlobalState(const juce::var& stateObject) override;

private:
    juce::String typeName;
    juce::Path icon;
};

} // namespace runa::multipage::factory
