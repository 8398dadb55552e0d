#pragma once

#include "dialogs/Dialog.h"

namespace runa::multipage
{

/** The element types by their "Type" ids, in registration order. */
class Factory : public PathFactory
{
public:
    using CreateFunction = Dialog::PageInfo::CreateFunction;

    struct Item
    {
        juce::Identifier id;
        juce::String category;
        CreateFunction create;
    };

    Factory();
    ~Factory() override;

    /** One factory for every container and element that builds children:
        it holds nothing that changes once made. */
    static const Factory& getShared();

    /** A description of the object (a copy of it as data) with the type's
        creator; none without "Type", no creator for an unknown type. */
    Dialog::PageInfo::Ptr create(const juce::var& infoObject) const;

    /** A new element for the object, or none (the caller owns it). */
    Dialog::PageBase* create(Dialog& d, int width, const juce::var& infoObject) const;

    juce::StringArray getIdList() const;

    /** "**" + category + "**" and the ids of each category. */
    juce::StringArray getCategoryList() const;

    juce::Colour getCategoryColour(const juce::Identifier& type) const;
    bool isUIElementOrAction(const juce::Identifier& type) const;
    juce::String getCategoryName(const juce::Identifier& type) const;

    /** The factory names no icons. */
    juce::Path createPath(const juce::String&) override { return {}; }

private:
    const Item* find(const juce::Identifier& type) const;

    std::vector<Item> items;
};

/** The content of a "Placeholder" element, made by the dialog's registered
    content creators. */
class PlaceholderContentBase : public juce::Component
{
public:
    PlaceholderContentBase(Dialog& d, const juce::var& obj);
    ~PlaceholderContentBase() override;

    virtual void postInit() = 0;
    virtual juce::Result checkGlobalState(const juce::var& globalState) = 0;

protected:
    Dialog& dialog;
    juce::var infoObject;
};

/** The content shown when no creator makes one for the "ContentType". */
class DummyContent : public PlaceholderContentBase
{
public:
    DummyContent(Dialog& d, const juce::var& obj);

    void postInit() override {}
    juce::Result checkGlobalState(const juce::var&) override { return juce::Result::ok(); }
    void paint(juce::Graphics& g) override;

    juce::String getText() const { return "Placeholder for " + contentType; }

private:
    juce::String contentType;
};

namespace factory
{

/** A "Placeholder" element: the content registered for its "ContentType",
    or a dummy that names the type. */
class Placeholder : public Dialog::PageBase
{
public:
    Placeholder(Dialog& d, int width, const juce::var& obj);
    ~Placeholder() override;

    void postInit() override;
    juce::Result checkGlobalState(const juce::var& v) override { return content->checkGlobalState(v); }

    PlaceholderContentBase& getContent() const noexcept { return *content; }

private:
    std::unique_ptr<PlaceholderContentBase> content;
};

} // namespace factory
} // namespace runa::multipage
