#pragma once

#include "css/CSSImage.h"
#include "css/CSSRootComponent.h"
#include "css/FlexboxComponent.h"
#include "css/StyleSheetLookAndFeel.h"

#include <functional>
#include <memory>

namespace runa
{
namespace simple_css
{

/** A styled page frame: a flexbox "body" holding "#header", "#content"
    (scrolling or not) and "#footer". */
class HeaderContentFooter : public juce::Component, public CSSRootComponent
{
public:
    explicit HeaderContentFooter(bool useViewport);
    ~HeaderContentFooter() override;

    /** Installs the frame's own sheets; later default updates keep them. */
    void setStyleSheet(const StyleSheet::Collection& collection);

    /** Installs default sheets unless own ones are set, and re-applies the current ones. */
    void update(const StyleSheet::Collection& collection);

    /** Parses the code and passes it to update; errors are not reported. */
    void setStyleSheetCode(const juce::String& code);

    /** Variables every installed collection receives. */
    void setDefaultVariables(const juce::DynamicObject::Ptr& variables);

    /** Opens a live style-sheet editor for a component and hands it what to do with each compiled collection. */
    using EditorOpener = std::function<void(juce::Component*, std::function<void(const StyleSheet::Collection&)>)>;

    /** Set by the layer that has the code editor; without one showEditor does nothing. */
    static void setEditorOpener(EditorOpener opener);

    /** A live editor whose compiled sheets go to the frame while it exists. */
    static void showEditor(juce::Component* frame);

    /** Called after a new collection has been installed. */
    virtual void styleSheetCollectionChanged() {}

    void resized() override;

    FlexboxComponent& getBody() { return body; }
    FlexboxComponent& getHeader() { return header; }
    FlexboxContainer& getContent() { return *content; }
    juce::Component& getContentComponent() { return *contentComponent; }
    FlexboxComponent& getFooter() { return footer; }

private:
    void resolveAtRules();
    void applyDefaultVariables();
    void attachAnimator();
    void replaceLookAndFeel();

    std::unique_ptr<StyleSheetLookAndFeel> lookAndFeel;
    FlexboxComponent body;
    FlexboxComponent header;
    std::unique_ptr<FlexboxContainer> content;
    juce::Component* contentComponent = nullptr;
    FlexboxComponent footer;
    bool hasCustomStyleSheet = false;
    juce::DynamicObject::Ptr defaultVariables;
    juce::SharedResourcePointer<CSSImage::ImageCache> imageCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HeaderContentFooter)
};

} // namespace simple_css
} // namespace runa
