#pragma once

#include "dialogs/Dialog.h"

namespace runa::multipage
{

/** The element types by their "Type" ids. */
class Factory
{
public:
    using CreateFunction = std::function<Dialog::PageBase*(Dialog&, int, const juce::var&)>;

    struct Item
    {
        juce::Identifier id;
        juce::String category;
        CreateFunction create;
    };

    Factory();

    /** A new piece for the object's "Type", or none for a type it lacks. */
    Dialog::PageBase* create(Dialog& d, int width, const juce::var& infoObject) const;

    juce::Array<juce::Identifier> getIdList() const;

private:
    std::vector<Item> items;
};

namespace factory
{

/** Children laid out top to bottom ("List") or side by side ("Column"). */
class Container : public Dialog::PageBase
{
public:
    Container(Dialog& d, int width, const juce::var& obj, bool horizontal);

    void postInit() override;
    void loadValue() override;
    juce::Result check() override;
    int getPreferredHeight() const override;
    void forEachChild(const std::function<void(PageBase&)>& f) override;
    void resized() override;

private:
    bool horizontal;
    juce::OwnedArray<PageBase> childItems;
};

/** "Text" as a paragraph. */
class SimpleText : public Dialog::PageBase
{
public:
    SimpleText(Dialog& d, int width, const juce::var& obj);

    void paint(juce::Graphics& g) override;
};

/** A labelled one-line text field; "Required" refuses an empty value. */
class TextInput : public Dialog::PageBase
{
public:
    TextInput(Dialog& d, int width, const juce::var& obj);

    void postInit() override;
    void loadValue() override;
    juce::Result check() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::TextEditor editor;
};

/** A text button that writes true when clicked, or a toggle with "ButtonType" "Toggle". */
class Button : public Dialog::PageBase
{
public:
    Button(Dialog& d, int width, const juce::var& obj);

    void postInit() override;
    void loadValue() override;
    void resized() override;

    juce::TextButton button;
};

} // namespace factory
} // namespace runa::multipage
