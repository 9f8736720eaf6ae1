// The instrument boxes' own rules: the terrain value box's figures and its
// elevation/MSA alternation, and the alert box's texts and colours.
#include "display/instrument_layers.h"

#include <gtest/gtest.h>

namespace {

// Hundreds of feet truncated; the elevation less 1000 ft below 8000 ft and
// less 2000 ft from there, the MSA less 2000 ft below 8000 ft and less 1000 ft
// from there.
TEST(TerrainValueBox, ShowsElevationInThousandsAndHundredsLoweredByItsMargin)
{
    TerrainBoxFigures f = ComputeTerrainBoxFigures(3699, 3000, 0, 5000);
    EXPECT_EQ(f.thousands, 2);
    EXPECT_EQ(f.hundreds, 6);
    EXPECT_FALSE(f.msa);
    f = ComputeTerrainBoxFigures(7999, 0, 0, 5000);
    EXPECT_EQ(f.thousands, 6);
    EXPECT_EQ(f.hundreds, 9);
    f = ComputeTerrainBoxFigures(8000, 0, 0, 5000);
    EXPECT_EQ(f.thousands, 6);
    EXPECT_EQ(f.hundreds, 0);
    f = ComputeTerrainBoxFigures(12000, 0, 0, 5000);
    EXPECT_EQ(f.thousands, 10);
    EXPECT_EQ(f.hundreds, 0);
    // At sea level the figure goes below zero, as the rule says.
    f = ComputeTerrainBoxFigures(0, 0, 3, 0);
    EXPECT_FALSE(f.msa);
    EXPECT_EQ(f.thousands, -1);
    EXPECT_EQ(f.hundreds, 0);
}

TEST(TerrainValueBox, AlternatesToAHigherMsaAndMarksItAboveTheAircraft)
{
    // 3650 ft terrain shows 2 6; a 5250 ft MSA shows 3 2.
    TerrainBoxFigures f = ComputeTerrainBoxFigures(3650, 5250, 3, 2000);
    EXPECT_TRUE(f.msa);
    EXPECT_EQ(f.thousands, 3);
    EXPECT_EQ(f.hundreds, 2);
    EXPECT_TRUE(f.aboveUs);
    f = ComputeTerrainBoxFigures(3650, 5250, 3, 3500);
    EXPECT_TRUE(f.msa);
    EXPECT_FALSE(f.aboveUs);
    f = ComputeTerrainBoxFigures(3650, 9050, 3, 3500);
    EXPECT_EQ(f.thousands, 8);
    EXPECT_EQ(f.hundreds, 0);
    // Only in the last quarter of the cycle, and only when its thousands are higher.
    EXPECT_FALSE(ComputeTerrainBoxFigures(3650, 5250, 2, 2000).msa);
    EXPECT_FALSE(ComputeTerrainBoxFigures(3650, 4950, 3, 2000).msa);
}

TEST(TerrainValueBox, CounterStepsOnEachFallingEdgeOfTheBlink)
{
    int start = GetTerrainBlinkCounter();
    StepTerrainBlinkCounter(true);
    EXPECT_EQ(GetTerrainBlinkCounter(), start);
    StepTerrainBlinkCounter(true);
    StepTerrainBlinkCounter(false);
    EXPECT_EQ(GetTerrainBlinkCounter(), (start + 1) % 4);
    StepTerrainBlinkCounter(false);
    EXPECT_EQ(GetTerrainBlinkCounter(), (start + 1) % 4);
    for (int i = 0; i < 3; i++) {
        StepTerrainBlinkCounter(true);
        StepTerrainBlinkCounter(false);
    }
    EXPECT_EQ(GetTerrainBlinkCounter(), start);
}

TEST(TerrainAlertBox, TextAndFillOfEachAlertLevel)
{
    uint32_t fill = 0;
    EXPECT_STREQ(TerrainAlertText(4, &fill), "TERRAIN");
    EXPECT_EQ(fill, 0xFF00FFFFu);
    EXPECT_STREQ(TerrainAlertText(8, &fill), "SINK RATE");
    EXPECT_STREQ(TerrainAlertText(9, &fill), "TOO LOW TERRAIN");
    EXPECT_EQ(fill, 0xFF00FFFFu);
    EXPECT_STREQ(TerrainAlertText(10, &fill), "DON'T SINK");
    EXPECT_EQ(fill, 0xFF0000FFu);
    EXPECT_STREQ(TerrainAlertText(11, &fill), "TERRAIN AHEAD - PULL UP");
    EXPECT_EQ(fill, 0xFF0000FFu);
    EXPECT_EQ(TerrainAlertText(13, &fill), nullptr);
    EXPECT_EQ(TerrainAlertText(0, &fill), nullptr);
}

} // namespace
