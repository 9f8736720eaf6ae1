// The map's redraw request and the new-bank flag as the frame takes them.
#include "maps/map_redraw.h"

#include <gtest/gtest.h>

#include <thread>

TEST(MapRedrawTest, ARequestHoldsUntilAFrameAnswersIt)
{
    // Taking the request first empties any request left by an earlier test, so the check below
    // starts from no pending redraw.
    TakeMapRedrawRequest();
    EXPECT_FALSE(IsMapRedrawPending());
    RequestMapRedraw();
    // A second request before any frame takes it does not add up: the one take below clears both.
    RequestMapRedraw();
    EXPECT_TRUE(IsMapRedrawPending());
    TakeMapRedrawRequest();
    EXPECT_FALSE(IsMapRedrawPending());
}

TEST(MapRedrawTest, ANewBankIsTakenOnceWhicheverThreadRaisedIt)
{
    // This take empties a flag an earlier test may have raised, so the first take below can only
    // see the loader's raise.
    TakeNewTileBankFlag();
    std::thread loader([] { RaiseNewTileBankFlag(); });
    loader.join();
    EXPECT_TRUE(TakeNewTileBankFlag());
    EXPECT_FALSE(TakeNewTileBankFlag());
}

TEST(MapRedrawTest, ANewGridClearsTheZoomStartAndAStopHoldsUntilTheNextStart)
{
    StartTileZoomAnimation(12.5, 2.0);
    std::thread loader([] {
        // The stop and the clear run on another thread. The clear zeroes the start time and scale
        // but leaves the stop set, and the next start clears it.
        StopTileZoomAnimation();
        ClearTileZoomAnimationState();
    });
    loader.join();
    TileZoomAnimationState s = GetTileZoomAnimationState();
    EXPECT_EQ(s.startTime, 0.0);
    EXPECT_EQ(s.startScale, 0.0);
    EXPECT_TRUE(s.stopped);
    StartTileZoomAnimation(13.0, 1.0);
    EXPECT_FALSE(GetTileZoomAnimationState().stopped);
}
