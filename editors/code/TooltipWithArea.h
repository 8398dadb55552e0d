#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace mcl
{

/** A small text label near the mouse for areas a client reports. The owner
    registers the tooltip as mouse listener of every component it covers;
    the component under the mouse, when it is a Client, maps the position to
    a record, and the label changes only when the record's id does: 400 ms
    after the mouse enters a new area it shows, 400 ms after it leaves every
    area it fades out over 300 ms.
*/
class TooltipWithArea : public juce::Component, public juce::Timer
{
public:
    struct Data
    {
        /** Null: no tooltip at that position. */
        juce::Identifier id;

        /** The label's top-left corner in the coordinates of the component that got the mouse event. */
        juce::Point<int> relativePosition;

        juce::String text;

        /** For the client; the label does not call it. */
        std::function<void()> clickAction;
    };

    class Client
    {
    public:
        virtual ~Client() = default;
        virtual Data getTooltip(juce::Point<float> position) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Client)
    };

    /** The label: the text on white, one pixel of outline. */
    class Display : public juce::Component
    {
    public:
        explicit Display(const Data& data);

        void paint(juce::Graphics& g) override;

        const Data& getData() const noexcept { return data; }

    private:
        juce::Font font;
        Data data;
    };

    explicit TooltipWithArea(juce::Component& parent);
    ~TooltipWithArea() override;

    /** A shadow behind every label shown from now on. */
    void setDropShadow(const juce::DropShadow& shadow) { dropShadow = shadow; }

    /** Fades a shown label out and removes it; the current area stays, so it shows again only for another one. */
    void hide();

    void mouseMove(const juce::MouseEvent& e) override;
    void timerCallback() override;

    static constexpr int delayMilliseconds = 400;
    static constexpr int fadeMilliseconds = 300;

    /** The shown label, or null. */
    Display* getDisplay() const noexcept { return display.get(); }

private:
    void removeDisplay();

    std::optional<juce::DropShadow> dropShadow;
    std::unique_ptr<juce::DropShadower> shadower;
    std::unique_ptr<Display> display;
    juce::Component& parent;
    juce::Point<int> position;
    Data current;

    JUCE_DECLARE_NON_COPYABLE(TooltipWithArea)
};

} // namespace mcl
