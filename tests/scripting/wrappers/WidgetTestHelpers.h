/*
 * Supplies what widget tests need besides the content fixture: synthetic mouse events, a way to
 * compile an interface and then drive it with script statements, and generated film strips. A test
 * calls compileUi first and run afterwards, since run evaluates in the engine which that compile
 * has set up.
 */
#pragma once

// Mouse events and generated film strips for the widget wrapper tests.

#include "tests/TemporaryFolder.h"
#include "tests/scripting/wrappers/ContentComponentFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{
namespace test
{

// The event counts as dragged when the two positions differ: a press at (10, 10) with the mouse
// now at (10, 30) is a drag, equal positions a plain click.
inline juce::MouseEvent widgetMouseEvent(juce::Component* c, juce::Point<float> pos, juce::Point<float> downPos,
                                         juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            pos,
            mods,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            c,
            c,
            now,
            downPos,
            now,
            1,
            pos != downPos};
}

/** A front interface with widgets; script statements run one by one. */
class WidgetWrapperTest : public ContentComponentTest
{
protected:
    void compileUi(const juce::String& onInit) { compileOk("Content.makeFrontInterface(600, 400);" + onInit); }

    void run(const juce::String& code)
    {
        // Splits at semicolons outside single quotes, so 'a;b' stays in one statement. Double
        // quotes don't protect a semicolon.
        for (auto statement : juce::StringArray::fromTokens(code, ";", "'"))
            if (statement.trim().isNotEmpty())
            {
                // Held for one statement at a time and released before the message loop below
                // runs.
                const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
                auto r = juce::Result::ok();
                processor->getScriptEngine()->evaluateExpression(statement.trim(), &r);
                EXPECT_TRUE(r.wasOk()) << statement << ": " << r.getErrorMessage();
            }

        runMessageLoop(600);
    }
};

/** Writes a PNG of frames stacked vertically, each filled with its colour. */
inline juce::File writeFilmstrip(const juce::File& folder, const juce::String& name,
                                 const juce::Array<juce::Colour>& colours, int frameSize)
{
    juce::Image img(juce::Image::ARGB, frameSize, frameSize * colours.size(), true);

    {
        // The inner scope ends the drawing before the image is encoded.
        juce::Graphics g(img);

        for (int i = 0; i < colours.size(); ++i)
        {
            g.setColour(colours[i]);
            g.fillRect(0, i * frameSize, frameSize, frameSize);
        }
    }

    folder.createDirectory();
    const auto f = folder.getChildFile(name);
    // FileOutputStream appends to an existing file, so an old strip has to go first.
    f.deleteFile();
    juce::FileOutputStream out(f);
    juce::PNGImageFormat().writeImageToStream(img, out);
    return f;
}

} // namespace test
} // namespace runa
