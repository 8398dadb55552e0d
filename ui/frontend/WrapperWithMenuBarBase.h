#pragma once

#include "core/valuetree/ChildListener.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"
#include "ui/widgets/ZoomableViewport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace runa
{

/** The frame of a graphical editor: a 24 px bar of action buttons, spacers,
    components and an optional bookmark selector above a viewport holding the
    content (zoomed up to 1.5). Subclasses fill the bar and say what a
    bookmark means; every content change of the viewport rebuilds the bar. */
class WrapperWithMenuBarBase : public juce::Component,
                               public juce::ComboBox::Listener,
                               public ZoomableViewport::ZoomListener,
                               public juce::Timer
{
public:
    static constexpr int barHeight = 24;

    /** A gap in the bar. */
    class Spacer : public juce::Component
    {
    public:
        explicit Spacer(int width) { setSize(width, barHeight); }
    };

    /** A bar button whose look follows a state held elsewhere. */
    class ButtonWithStateFunction
    {
    public:
        virtual ~ButtonWithStateFunction();
        virtual bool hasStateChanged() = 0;
    };

    /** Takes the content (owned by the viewport). */
    explicit WrapperWithMenuBarBase(juce::Component* content);
    ~WrapperWithMenuBarBase() override;

    virtual void fillMenuBar() = 0;
    virtual bool hasValidContent() const { return true; }
    virtual int createBookmark() { return -1; }
    virtual void applyBookmark(const juce::StringArray& ids) { juce::ignoreUnused(ids); }
    virtual juce::ValueTree getBookmarksRoot() const { return {}; }
    virtual void appendActionButton(const juce::String& actionName) { juce::ignoreUnused(actionName); }

    void rebuildMenuBar();
    void appendSpacer(int width);
    void appendComponent(juce::Component* c);
    void appendBookmarkBox();
    void refreshBookmarkList(juce::ValueTree bookmarksRoot, bool unused);
    void setAfterLayoutFunction(std::function<void(juce::Component*)> f) { afterLayoutFunction = std::move(f); }

    juce::ComboBox* getBookmarkBox() const noexcept { return bookmarkBox; }
    ZoomableViewport& getViewport() noexcept { return viewport; }
    int getNumMenuItems() const noexcept { return menuItems.size(); }
    juce::Component* getMenuItem(int index) const { return menuItems[index]; }

    void comboBoxChanged(juce::ComboBox* c) override;
    void zoomChanged(float) override {}
    void timerCallback() override;
    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    std::function<void(juce::Component*)> afterLayoutFunction;
    ZoomableViewport viewport;
    juce::OwnedArray<juce::Component> menuItems;
    GlobalRunaLookAndFeel laf;
    juce::ComboBox* bookmarkBox = nullptr;
    valuetree::ChildListener bookmarkWatcher;
};

} // namespace runa
