// The traffic mode: RadarMode applied to the MSFS link (traffic requests),
// the multiplayer and label switches, traffic off, and a link without traffic.
#include "simlink/traffic_mode.h"

#include "config/settings.h"
#include "simlink/sim_link.h"
#include "simlink/traffic_advisory.h"
#include "simlink/traffic_table.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from MSFS as the simulator with the traffic mode reset and every traffic flag
// and request count at zero, so a count of 1 later means the link was asked exactly once in that
// test.
class TrafficModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings.UseSimulator = SimulatorMsfs;
        ResetTrafficMode();
        TrafficOn = 0;
        MultiplayerMode = 0;
        TrafficOnRequest = 0;
        TrafficOffRequest = 0;
    }
};

TEST_F(TrafficModeTest, AiModeStartsTrafficWithLabelsAndMultiplayer)
{
    Settings.RadarMode = 2;
    // Right after the reset the setting has not been applied yet, so the mode reads as outdated
    // until ApplyTrafficMode runs.
    ASSERT_TRUE(IsTrafficModeOutdated());
    ApplyTrafficMode();
    EXPECT_FALSE(IsTrafficModeOutdated());
    EXPECT_EQ(TrafficOn, 1);
    EXPECT_EQ(MultiplayerMode, 1);
    EXPECT_EQ(TrafficDisplayMode, 2);
    EXPECT_EQ(TrafficLabels, 1);
    EXPECT_EQ(TrafficOnRequest.load(), 1);
}

TEST_F(TrafficModeTest, TcasModeStartsTrafficWithoutLabels)
{
    Settings.RadarMode = 1;
    ApplyTrafficMode();
    EXPECT_EQ(TrafficOn, 1);
    EXPECT_EQ(MultiplayerMode, 0);
    EXPECT_EQ(TrafficDisplayMode, 1);
    EXPECT_EQ(TrafficLabels, 0);
}

TEST_F(TrafficModeTest, ModeZeroOrUnknownSwitchesTrafficOffAndEmptiesTheList)
{
    Settings.RadarMode = 2;
    ApplyTrafficMode();
    // A list that is not empty, so the test can see traffic off emptying it.
    TrafficTargetList.count = 3;
    // 7 is no known mode and is handled as 0; on the second pass traffic is already off, so no
    // second off request is counted.
    for (int mode : {0, 7}) {
        Settings.RadarMode = mode;
        ASSERT_TRUE(IsTrafficModeOutdated());
        ApplyTrafficMode();
        EXPECT_EQ(TrafficOn, 0) << mode;
        EXPECT_EQ(MultiplayerMode, 0) << mode;
        EXPECT_EQ(TrafficDisplayMode, 0) << mode;
        EXPECT_EQ(TrafficLabels, 0) << mode;
        EXPECT_EQ(TrafficTargetList.count.load(), 0) << mode;
    }
    EXPECT_EQ(TrafficOffRequest.load(), 1) << "the link was asked once, while traffic was on";
}

TEST_F(TrafficModeTest, LinkWithoutTrafficStaysOffAndIsNotAskedEveryFrame)
{
    // With no simulator the setting still counts as applied, which keeps ApplyTrafficMode from
    // being retried each frame.
    Settings.UseSimulator = SimulatorNone;
    Settings.RadarMode = 2;
    ApplyTrafficMode();
    EXPECT_EQ(TrafficOn, 0);
    EXPECT_EQ(TrafficDisplayMode, 0);
    EXPECT_EQ(MultiplayerMode, 0);
    EXPECT_FALSE(IsTrafficModeOutdated());
}

TEST_F(TrafficModeTest, ResetAppliesTheSettingAgain)
{
    Settings.RadarMode = 1;
    ApplyTrafficMode();
    // The reset clears the display mode and marks the setting unapplied, so the next
    // ApplyTrafficMode applies it again.
    ResetTrafficMode();
    EXPECT_EQ(TrafficDisplayMode, 0);
    EXPECT_TRUE(IsTrafficModeOutdated());
}

}  // namespace
