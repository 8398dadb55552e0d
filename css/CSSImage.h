#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace runa
{
namespace simple_css
{

/** Shows one image drawn with its style sheet like an HTML image. URL
    images load on a background thread into a cache shared by all CSS images. */
class CSSImage : public juce::Component
{
public:
    /** Loaded images by URL; one entry per URL, replaced by a later successful load. */
    struct ImageCache
    {
        juce::Image get(const juce::URL& url) const;

        /** Stores a valid image under the URL; a null one is not stored. */
        void add(const juce::URL& url, const juce::Image& image);

        juce::Array<std::pair<juce::URL, juce::Image>> entries;
    };

    /** Reads one URL; what it loaded reaches the parent on the message thread. */
    class LoadThread : public juce::Thread, public juce::AsyncUpdater
    {
    public:
        /** Larger answers give a null image. */
        static constexpr juce::int64 maxBytes = 32 * 1024 * 1024;

        LoadThread(CSSImage& parent, const juce::URL& url);
        ~LoadThread() override;

        void run() override;
        void handleAsyncUpdate() override;

        /** Cuts the link to the parent and asks the read to stop; the thread
            is deleted once its run has returned. */
        void detach();

    private:
        CSSImage* parent;
        juce::Image loadedImage;
        const juce::URL url;
    };

    CSSImage();
    ~CSSImage() override;

    void setImage(const juce::URL& url);
    void setImageDirect(const juce::Image& newImage);

    const juce::Image& getImage() const { return image; }
    bool isLoading() const { return loadThread != nullptr; }

    void paint(juce::Graphics& g) override;

private:
    void retireLoadThread();

    juce::Image image;
    juce::SharedResourcePointer<ImageCache> cache;
    std::unique_ptr<LoadThread> loadThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CSSImage)
};

} // namespace simple_css
} // namespace runa
