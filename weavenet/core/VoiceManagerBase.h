#pragma once

#include "core/gui/PathFactory.h"
#include "core/threads/PooledUIUpdater.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/templates/Mothernode.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{
class PolyHandler;
class RunaShapeButton;
} // namespace runa

namespace weavenet
{
namespace envelope
{

/** The base of the nodes that end voices of their polyphonic host: it keeps
    the voice handler of the last prepare, through which the host's voice
    resetter is reached. */
struct voice_manager_base : public mothernode
{
    void prepare(PrepareSpecs ps) { polyHandler = ps.polyHandler; }

    /** Asks the handler's voice resetter to end the voice the calling thread
        addresses (all voices when the flag is set). A single-voice request
        for the voice the resetter is just starting is dropped; without a
        handler or resetter nothing happens. */
    static void sendVoiceResetMessage(runa::PolyHandler* handler, bool allVoices);

    /** The editor of these nodes: the number of voices the host has active,
        and a panic button that resets all of them. It polls the node on the
        UI updater's clock and repaints only when the count or the presence of
        a voice resetter changed. */
    class editor : public juce::Component, public runa::PooledUIUpdater::SimpleTimer
    {
    public:
        /** The icons of the editor: "panic". */
        struct Icons : public runa::PathFactory
        {
            juce::Path createPath(const juce::String& name) override;
        };

        editor(voice_manager_base* node, runa::PooledUIUpdater* updater);
        ~editor() override;

        void timerCallback() override;
        void resized() override;
        void paint(juce::Graphics& g) override;

        void mouseEnter(const juce::MouseEvent&) override { repaint(); }
        void mouseExit(const juce::MouseEvent&) override { repaint(); }
        void mouseDown(const juce::MouseEvent&) override { repaint(); }
        void mouseUp(const juce::MouseEvent&) override { repaint(); }

        /** Asks the host to reset all voices; nothing without a resetter. */
        void sendPanic();

        /** "3 active voices", or the hint shown without a voice resetter. */
        juce::String getText() const;

        int getNumActiveVoices() const noexcept { return numActiveVoices; }
        juce::Button& getPanicButton() noexcept;

    private:
        juce::Rectangle<int> getDrawingArea() const { return getLocalBounds().withTrimmedBottom(10); }
        runa::PolyHandler* getHandler() const;

        juce::WeakReference<mothernode> node;
        Icons icons;
        std::unique_ptr<runa::RunaShapeButton> panic;
        int numActiveVoices = 0;
        bool resetterPresent = false;
    };

    runa::PolyHandler* polyHandler = nullptr;
};

} // namespace envelope
} // namespace weavenet
