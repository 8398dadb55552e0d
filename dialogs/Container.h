#pragma once

#include "dialogs/Factory.h"

namespace runa::multipage::factory
{

/** An element holding child elements built from its "Children": it gives
    them their state object, checks them in order and lays them out as a
    flex box. */
class Container : public Dialog::PageBase
{
public:
    Container(Dialog& d, int width, const juce::var& obj);
    ~Container() override;

    virtual juce::Identifier getContainerTypeId() const = 0;

    void postInit() override;
    void clearInitValue() override;
    juce::Result checkGlobalState(const juce::var& stateObject) override;
    void loadValue() override;
    void forEachChild(const std::function<void(PageBase&)>& f) override;

    /** Checks the page with the info as its state object and lays the flex
        boxes above it out again. */
    virtual juce::Result applyInfo(PageBase& page, const juce::var& info);

    void rebuildChildren();

    /** Builds the children again in place after "Children" was edited. */
    void rebuildAndInitChildren();

    /** The "Visibility" of every child, then the layout again. */
    void applyChildVisibility();

    /** A child described in code, built after the JSON children. */
    void addStaticChild(Dialog::PageInfo* info) { staticChildren.add(info); }

    /** The number of containers above this one. */
    int getNestingDepth() const;

protected:
    void addStaticChildItems();
    void rebuildLayoutUpwardsFromHere();

    juce::OwnedArray<PageBase> childItems;
    Dialog::PageInfo::List staticChildren;
    const Factory& factory = Factory::getShared();
};

/** Children top to bottom, with an optional fold bar. */
class List : public Container
{
public:
    List(Dialog& d, int width, const juce::var& obj);
    ~List() override;

    static const juce::Identifier& getStaticId();
    juce::Identifier getContainerTypeId() const override { return getStaticId(); }

    static DefaultProperties getStaticDefaultProperties();
    DefaultProperties getDefaultProperties() const override { return getStaticDefaultProperties(); }
    void postInit() override;
    juce::Result applyInfo(PageBase& page, const juce::var& info) override;

    void refreshFold();
    bool isFolded() const { return foldButton != nullptr && foldButton->getToggleState(); }
    juce::TextButton* getFoldButton() const { return foldButton.get(); }

private:
    void readFoldInfo(const juce::var& info);

    bool foldable = false;
    bool folded = false;
    juce::String title;
    std::unique_ptr<juce::TextButton> foldButton;
};

/** Children side by side. */
class Column : public Container
{
public:
    Column(Dialog& d, int width, const juce::var& obj);
    static const juce::Identifier& getStaticId();
    juce::Identifier getContainerTypeId() const override { return getStaticId(); }
    DefaultProperties getDefaultProperties() const override;
};

/** Shows the one child whose index is the state value under its "ID". */
class Branch : public Container
{
public:
    Branch(Dialog& d, int width, const juce::var& obj);
    static const juce::Identifier& getStaticId();
    juce::Identifier getContainerTypeId() const override { return getStaticId(); }
    DefaultProperties getDefaultProperties() const override;

    void postInit() override;
    juce::Result checkGlobalState(const juce::var& stateObject) override;

private:
    int currentIndex = 0;
};

} // namespace runa::multipage::factory
