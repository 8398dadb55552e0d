/*
 * Tests which voice a thread sees when it asks the voice handler. The answer depends on three
 * things: whether the handler is enabled, which thread has set a voice, and whether a scope for
 * all voices is open. A result of -1 stands for no single voice, and a disabled handler answers 0
 * whatever the thread. The scoped setters restore the earlier state when they end, so the tests
 * nest them and run them on second threads to check both directions.
 */
#include "weavenet/core/PolyHandler.h"

#include <gtest/gtest.h>

#include <thread>

namespace runa
{
namespace
{

TEST(PolyHandler, VoiceIndexFollowsEnabledAndThread)
{
    EXPECT_EQ(PolyHandler::getVoiceIndex(nullptr), -1);

    PolyHandler poly(true);
    EXPECT_EQ(poly.getVoiceIndex(), -1);

    poly.setVoiceIndex(3);
    EXPECT_EQ(poly.getVoiceIndex(), 3);

    // A monophonic host always reads voice 0.
    PolyHandler mono(false);
    mono.setVoiceIndex(3);
    EXPECT_EQ(mono.getVoiceIndex(), 0);
    // The raw index shows what was set, without regard to whether the handler is enabled.
    EXPECT_EQ(mono.getRawVoiceIndex(), 3);

    {
        // Hides voice 3 from this thread while the scope lasts. The disabled handler goes on
        // answering 0.
        PolyHandler::ScopedAllVoiceSetter all(&poly);
        PolyHandler::ScopedAllVoiceSetter allMono(&mono);
        EXPECT_EQ(poly.getVoiceIndex(), -1);
        EXPECT_EQ(mono.getVoiceIndex(), 0);

        // The thread that renders a voice still sees it.
        int seenElsewhere = 0;
        std::thread t(
            [&]
            {
                PolyHandler::ScopedVoiceSetter v(&poly, 4);
                seenElsewhere = poly.getVoiceIndex();
            });
        // The join comes before the result is read, so the two threads never use seenElsewhere at
        // the same time.
        t.join();
        EXPECT_EQ(seenElsewhere, 4);
    }

    EXPECT_EQ(poly.getAllVoicesThread(), nullptr);
    // The voice set before the scope was only hidden, not lost.
    EXPECT_EQ(poly.getVoiceIndex(), 3);
}

TEST(PolyHandler, ScopedVoiceSetterRestoresThePreviousVoice)
{
    PolyHandler poly(true);

    {
        PolyHandler::ScopedVoiceSetter v(&poly, 7);
        EXPECT_EQ(poly.getVoiceIndex(), 7);

        {
            // The inner setter remembers 7 and puts it back when it ends; the outer one then
            // restores -1.
            PolyHandler::ScopedVoiceSetter inner(&poly, 2);
            EXPECT_EQ(poly.getVoiceIndex(), 2);
        }

        EXPECT_EQ(poly.getVoiceIndex(), 7);
    }

    EXPECT_EQ(poly.getRawVoiceIndex(), -1);

    // A disabled or missing handler is left alone.
    PolyHandler mono;
    {
        PolyHandler::ScopedVoiceSetter v(&mono, 5);
        PolyHandler::ScopedVoiceSetter none(nullptr, 5);
        EXPECT_EQ(mono.getRawVoiceIndex(), -1);
    }
}

TEST(PolyHandler, OnlyTheThreadThatRendersAVoiceAddressesIt)
{
    PolyHandler poly(true);
    PolyHandler mono(false);

    struct Case
    {
        const char* asker;
        int voice; // -1: no voice renders
        bool fromRenderingThread;
        int poly, mono;
    };

    const Case cases[] = {
        {"the rendering thread", 9, true, 9, 0},
        {"another thread while a voice renders", 9, false, -1, 0},
        {"another thread while no voice renders", -1, false, -1, 0},
        {"the rendering thread between voices", -1, true, -1, 0},
    };

    for (const auto& c : cases)
    {
        // No case expects -2, so a result that was never written fails the comparison.
        int seenPoly = -2, seenMono = -2;

        std::thread renderer(
            [&]
            {
                PolyHandler::ScopedVoiceSetter v(&poly, c.voice);
                // Set directly, because the scoped setter leaves a disabled handler alone and its
                // index would stay at -1.
                mono.setVoiceIndex(c.voice);

                if (c.fromRenderingThread)
                {
                    seenPoly = poly.getVoiceIndex();
                    seenMono = mono.getVoiceIndex();
                }
                else
                {
                    // Asks and is joined while the setter above is still open, so the voice is
                    // being rendered at the moment of the question.
                    std::thread other(
                        [&]
                        {
                            seenPoly = poly.getVoiceIndex();
                            seenMono = mono.getVoiceIndex();
                        });
                    other.join();
                }

                // Being asked from another thread must not change what the rendering thread sees.
                EXPECT_EQ(poly.getVoiceIndex(), c.voice) << c.asker;
            });

        renderer.join();
        EXPECT_EQ(seenPoly, c.poly) << c.asker;
        EXPECT_EQ(seenMono, c.mono) << c.asker;
    }
}

} // namespace
} // namespace runa
