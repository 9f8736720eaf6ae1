// Track-up end to end: tvl-proxypeer flies east near Hamburg, the built map
// program shows the shipped fixes headless without the bezel, and the map
// turned a quarter to the left puts the fixes north of the aircraft at the
// left of the screen and those south of it at the right, out to the window's
// sides. The screenshot is kept as a reference; TVL_UPDATE_REFERENCES=1
// writes a new one into the source tree.
#include "tests/support/program_end_to_end.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t Cream = 0xFFFECD;  // the empty map

// Pixels of columns [x0, x1) that are not the empty map, below the message
// band at the top and above the softkeys at the bottom.
int MarksIn(const Picture& p, int x0, int x1)
{
    int count = 0;
    for (int y = 56 * p.height / 360; y < 300 * p.height / 360; ++y)
        for (int x = x0 * p.width / 640; x < x1 * p.width / 640; ++x)
            count += ChannelDistance(p.At(x, y), Cream) > 24;
    return count;
}

class TrackUpTest : public ProgramEndToEnd {
  protected:
    void SetUp() override
    {
        ProgramEndToEnd::SetUp();
        CopyShippedFolder("Navdata");
        // The empty map (no tiles are fetched) at zoom 10, fixes only.
        for (auto [key, value] : {std::pair{"t", "0"}, {"Tile", "10"}, {"MenuState", "2"}, {"ShowFrame", "0"},
                                  {"TrackUp", "1"}, {"ShowFix", "1"}, {"ShowAirports", "0"}, {"NavVOR", "0"},
                                  {"NavNDB", "0"}, {"NavILS", "0"}, {"PlotTrack", "0"}, {"DirToVector", "0"}})
            Set(key, value);
    }
};

TEST_F(TrackUpTest, FlyingEastTheFixesNorthAndSouthLieLeftAndRight)
{
    Child peer;
    std::string peerOutput = root / "track_up_east-peer.out";
    // Between LUGAX and DEVOD to the north and SOSAX and MABAS to the south.
    StartProxyPeer(&peer, {"--port", "0", "--leg", "90", "--lat", "53.68", "--lon", "10.05", "--speed", "3",
                           "--duration", "300"},
                   peerOutput);
    std::string shot = root / "track_up_east.png";
    std::string script = "await " + peerOutput + " flight second 2\nwait 20\nshot " + shot + "\nwait 2\nquit\n";
    Picture p;
    if (!HasFatalFailure() && RunMapProgramWithScript(&program, system, root.Path(), script, "track_up_")) {
        EXPECT_TRUE(LoadPicture(shot, &p)) << shot;
    }
    ASSERT_GT(p.width, 0);
    // Beyond half the window's height from its centre: the map's sides, where
    // only a test of the turned point draws anything.
    // (The zoom column at the left edge and the boxes at the right are left out.)
    EXPECT_GT(MarksIn(p, 25, 135), 200) << "fixes north of the aircraft";
    EXPECT_GT(MarksIn(p, 540, 570), 200) << "fixes south of the aircraft";
    ExpectShotMatchesReference("track_up_east");
}

}  // namespace
