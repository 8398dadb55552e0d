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
    EXPECT_EQ(mono.getRawVoiceIndex(), 3);

    {
        PolyHandler::ScopedAllVoiceSetter all(&poly);
        PolyHandler::ScopedAllVoiceSetter allMono(&mono);
        EXPECT_EQ(poly.getVoiceIndex(), -1);
        EXPECT_EQ(mono.getVoiceIndex(), 0);

        // Other threads still see the rendered voice.
        int seenElsewhere = 0;
        std::thread t([&] { seenElsewhere = poly.getVoiceIndex(); });
        t.join();
        EXPECT_EQ(seenElsewhere, 3);
    }

    EXPECT_EQ(poly.getAllVoicesThread(), nullptr);
    EXPECT_EQ(poly.getVoiceIndex(), 3);
}

TEST(PolyHandler, ScopedVoiceSetterRestoresThePreviousVoice)
{
    PolyHandler poly(true);

    {
        PolyHandler::ScopedVoiceSetter v(&poly, 7);
        EXPECT_EQ(poly.getVoiceIndex(), 7);

        {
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

} // namespace
} // namespace runa
