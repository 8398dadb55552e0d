/*
 * Checks when OpenGL child renderers get their created and closing calls from the holder they are
 * attached to. The fixture wires a root component, a counting child and a holder together; its
 * tests change the child's state, call the holder's slots and read the counters. A last test,
 * without the fixture, covers how a window is found from a component below it and what its OpenGL
 * switch does.
 */
#include "core/gui/GlContextHolder.h"
#include "core/gui/TopLevelWindowWithOptionalOpenGL.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace runa
{
namespace
{

/** A child that renders through OpenGL and counts its renderer calls. */
struct CountingGlChild : public juce::Component, public juce::OpenGLRenderer
{
    void newOpenGLContextCreated() override { ++created; }

    void renderOpenGL() override { ++rendered; }

    void openGLContextClosing() override { ++closed; }

    std::atomic<int> created{0};
    std::atomic<int> rendered{0};
    std::atomic<int> closed{0};
};

class TestGlWindow : public juce::Component, public TopLevelWindowWithOptionalOpenGL
{
};

// Test programs put no windows on screen, so the context never starts: the
// renderer slots that do no drawing are driven by hand, as the OpenGL thread
// would drive them.
class GlContextHolderClients : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.setSize(300, 200);
        child.setBounds(10, 20, 100, 50);
        root.addAndMakeVisible(child);
        holder = std::make_unique<GlContextHolder>(root);
    }

    juce::Component root;
    CountingGlChild child;
    // Declared last so that it is destroyed first, while the root and the child it was given still
    // exist.
    std::unique_ptr<GlContextHolder> holder;
};

TEST_F(GlContextHolderClients, ClientsStartWithTheContextAndCloseWithIt)
{
    holder->attach(&child);
    holder->attach(&child); // no second client

    holder->newOpenGLContextCreated();
    EXPECT_EQ(child.created, 1);

    holder->openGLContextClosing();
    EXPECT_EQ(child.closed, 1);

    // The client is still attached after closing, so a second start gives it a fresh created call.
    holder->newOpenGLContextCreated();
    EXPECT_EQ(child.created, 2);
    EXPECT_EQ(child.closed, 1);
}

TEST_F(GlContextHolderClients, HidingAClientClosesItAndShowingItStartsItAgain)
{
    holder->attach(&child);
    holder->newOpenGLContextCreated();

    child.setVisible(false);
    // Calling the created slot again acts as an update pass. A client that was started but is now
    // hidden gets one closing call; the next pass finds nothing changed and makes none.
    holder->newOpenGLContextCreated();
    EXPECT_EQ(child.closed, 1);

    holder->newOpenGLContextCreated();
    EXPECT_EQ(child.closed, 1);
    EXPECT_EQ(child.created, 1);

    child.setVisible(true);
    holder->newOpenGLContextCreated();
    EXPECT_EQ(child.created, 2);
}

TEST_F(GlContextHolderClients, AClientOutsideTheRootWaitsUntilItIsAdded)
{
    // SetUp already added the child, so it is taken out first to get a client with no path to the
    // root.
    root.removeChildComponent(&child);
    holder->attach(&child);

    holder->newOpenGLContextCreated();
    EXPECT_EQ(child.created, 0);

    root.addAndMakeVisible(child);
    holder->newOpenGLContextCreated();
    EXPECT_EQ(child.created, 1);

    root.removeChildComponent(&child);
    holder->newOpenGLContextCreated();
    EXPECT_EQ(child.closed, 1);
}

TEST_F(GlContextHolderClients, DetachedAndDeletedClientsAreNeverCalledAgain)
{
    auto doomed = std::make_unique<CountingGlChild>();
    root.addAndMakeVisible(*doomed);

    holder->attach(&child);
    holder->attach(doomed.get());
    holder->newOpenGLContextCreated();
    ASSERT_EQ(doomed->created, 1);

    holder->detach(&child);
    // Deleted while still attached: the slots called below must not reach it through a stale
    // pointer.
    doomed.reset();

    holder->openGLContextClosing();
    holder->newOpenGLContextCreated();
    EXPECT_EQ(child.created, 1);
    EXPECT_EQ(child.closed, 0);

    // Detaching what is no client changes nothing.
    holder->detach(&child);
    juce::Component plain;
    holder->attach(&plain);
    holder->detach(&plain);
}

TEST(TopLevelWindowWithOptionalOpenGL, FindsTheWindowAboveAComponentAndDoesNothingWhileOff)
{
    TestGlWindow window;
    juce::Component panel;
    CountingGlChild child;
    window.addAndMakeVisible(panel);
    panel.addAndMakeVisible(child);

    EXPECT_EQ(TopLevelWindowWithOptionalOpenGL::findRoot(&child), &window);
    EXPECT_EQ(TopLevelWindowWithOptionalOpenGL::findRoot(&panel), &window);
    // The search starts at the parent, so a window does not find itself.
    EXPECT_EQ(TopLevelWindowWithOptionalOpenGL::findRoot(&window), nullptr);
    EXPECT_EQ(TopLevelWindowWithOptionalOpenGL::findRoot(nullptr), nullptr);

    EXPECT_FALSE(window.isOpenGLEnabled());
    {
        // The attachment's scope ends after the detach, so its destructor must cope with a window
        // that has already let go.
        TopLevelWindowWithOptionalOpenGL::ScopedAttachment attachment(&window, &child);
        window.detachOpenGl();
    }
    EXPECT_EQ(child.created, 0);

    window.setEnableOpenGL(&window);
    EXPECT_TRUE(window.isOpenGLEnabled());
    auto* first = window.getGlContextHolder();
    window.detachOpenGl();
    EXPECT_TRUE(window.isOpenGLEnabled());
    EXPECT_EQ(window.getGlContextHolder(), first);
}

} // namespace
} // namespace runa
