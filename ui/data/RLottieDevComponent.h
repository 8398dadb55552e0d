#pragma once

#include "ui/data/RLottieComponent.h"
#include "ui/laf/RuPropertyPanelLookAndFeel.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace runa
{

/** An authoring panel for vector animations: Load takes the animation text
    from the clipboard (JSON or the compressed form), the view plays it, the
    timeline scrubs through it, the editor shows its JSON, "Apply changes"
    plays the edited JSON and Compress turns the JSON into the compressed
    text scripts embed. Message thread only. */
class RLottieDevComponent : public juce::Component, public juce::Timer
{
public:
    explicit RLottieDevComponent(RLottieManager* manager);
    ~RLottieDevComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** The JSON printed on one line, as a zstd frame (level 19, no
        dictionary) in JUCE's memory-block text; empty when compressing fails. */
    static juce::String compressAnimation(const juce::String& json);

    /** The error the panel shows instead of its controls, or empty. */
    juce::String getErrorMessage() const;

    RLottieComponent& getAnimationView() noexcept { return animationView; }
    juce::CodeDocument& getDocument() noexcept { return document; }
    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    juce::TextButton& getApplyButton() noexcept { return applyButton; }
    juce::TextButton& getPlayButton() noexcept { return playButton; }
    juce::TextButton& getCompressButton() noexcept { return compressButton; }
    juce::Slider& getTimeline() noexcept { return timeline; }
    juce::CodeEditorComponent& getEditor() noexcept { return editor; }

private:
    void load();
    void applyChanges();
    void compress();
    void updatePlayState();

    RuPropertyPanelLookAndFeel laf;
    juce::WeakReference<RLottieManager> manager;
    RLottieComponent animationView;
    juce::CodeDocument document;
    juce::CodeEditorComponent editor;
    juce::TextButton loadButton{"Load"};
    juce::TextButton applyButton{"Apply changes"};
    juce::Slider timeline{"Timeline"};
    juce::TextButton playButton{"Play"};
    juce::TextButton compressButton{"Compress"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RLottieDevComponent)
};

} // namespace runa
