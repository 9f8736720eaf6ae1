// The nearest-airport list: order by the flat-earth distance, the first
// place within its limit and farther airports behind, the skip rules, ties,
// the bands across 180 degrees, and the current airport.
#include "navdata/nearest_airports.h"

#include "navdata/great_circle.h"
#include "navdata/nav_tables.h"
#include "nav_fixtures.h"
#include "config/simulators.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace {

class NearestAirports : public ::testing::Test {
  protected:
    void SetUp() override
    {
        Settings.NavDatabase = 6;  // MSFS surface table: 0 soft, 1 hard, 3 water
        Settings.UseSimulator = SimulatorMsfs;
        Settings.RunwayEmergencyLength = 1000.0;
        Settings.RunwaySurfaceEmergency = 1;
    }
    void TearDown() override { FreeNavdata(); }
    void Load(const std::vector<AirportRecord>& airports)
    {
        root.WriteTable("Navdata/MSFS/apt.bin", airports);
        LoadAirports();
    }
    std::vector<std::string> Listed()
    {
        std::vector<std::string> icaos;
        for (int32_t i = 0; i < GetNearestAirportCount(); ++i)
            icaos.push_back(GetNearestAirportEntry(i)->icao);
        return icaos;
    }
    TempNavRoot root;
};

// dlat^2 + (dlon x cos(centre latitude))^2 in degrees, as the list ranks.
double FlatSquared(double lat, double lon, const AirportRecord& a)
{
    double dlat = AirportLatitude(a) - lat, dlon = RecordLongitude(a) - lon;
    double c = std::cos(lat * 0.01745);
    return dlat * dlat + dlon * dlon * c * c;
}

TEST_F(NearestAirports, ListsTheTenNearestByTheFlatEarthDistance)
{
    // Far north, where the flat degree grid and the sphere disagree.
    const double lat = 69.0, lon = 18.0;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> dlat(-1.5, 1.5), dlon(-5.0, 5.0);
    std::vector<AirportRecord> airports;
    std::vector<std::pair<double, std::string>> expected;
    for (int i = 0; i < 40; ++i) {
        std::string icao = "AP" + std::to_string(i);
        AirportRecord a = MakeAirport(icao.c_str(), lat + dlat(random), lon + dlon(random));
        airports.push_back(a);
        expected.emplace_back(FlatSquared(lat, lon, a), icao);
    }
    Load(airports);
    FindNearestAirportsAround(lat, lon, lon - 1.0, lon + 1.0);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(GetNearestAirportCount(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(GetNearestAirportEntry(i)->icao, expected[i].second) << i;
        EXPECT_NEAR(GetNearestAirportEntry(i)->distance, expected[i].first, 1e-9);
    }
    EXPECT_EQ(GetNearestAirportDistance(), GetNearestAirportEntry(0)->distance);
}

TEST_F(NearestAirports, AtSixtyNorthTheFlatDistanceChoosesAndFartherAirportsFollow)
{
    // North-east and south-east of 60 N 10 E: on the sphere ESAA is nearer,
    // by the flat distance (longitude shrunk by the centre's cosine) ESBB.
    // Three airports lie beyond the first place's limit of sqrt(312.5)
    // degrees; they are listed behind, nearest first.
    Load({MakeAirport("ESAA", 61.0, 13.0), MakeAirport("FAR2", 38.0, 10.5), MakeAirport("ESBB", 59.0, 12.98),
          MakeAirport("FAR1", 40.0, 10.0), MakeAirport("ENCC", 62.5, 10.2), MakeAirport("FAR3", 30.0, 9.0)});
    EXPECT_LT(GreatCircleDistanceNm(60.0, 10.0, 61.0, 13.0), GreatCircleDistanceNm(60.0, 10.0, 59.0, 12.98));
    FindNearestAirportsAround(60.0, 10.0, 9.5, 10.5);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"ESBB", "ESAA", "ENCC", "FAR1", "FAR2", "FAR3"}));
    EXPECT_STREQ(GetNearestAirportList(), "ESBB");
    EXPECT_NEAR(GetNearestAirportDistance(), 1.0 + 2.98 * 2.98 * std::pow(std::cos(60.0 * 0.01745), 2), 1e-6);
}

TEST_F(NearestAirports, WithNothingWithinTheLimitTheFarthestComeInTheirOrder)
{
    // Nothing near enough for the first place, and the farthest comes
    // first in the file: the list is still in order of distance.
    Load({MakeAirport("FAR3", 20.0, 9.9), MakeAirport("FAR1", 30.0, 10.0), MakeAirport("FAR2", 25.0, 10.1)});
    FindNearestAirportsAround(60.0, 10.0, 9.5, 10.5);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"FAR1", "FAR2", "FAR3"}));
    EXPECT_NEAR(GetNearestAirportDistance(), 900.0, 1e-6);
}

TEST_F(NearestAirports, ShortOrSoftRunwaysAreSkipped)
{
    Load({MakeAirport("SHORT", 53.60, 10.00, 300.0), MakeAirport("SOFT", 53.61, 10.00, 2000.0, 0),
          MakeAirport("HARD", 53.70, 10.00, 2000.0, 1), MakeAirport("WATER", 53.62, 10.00, 2000.0, 3)});
    FindNearestAirportsAround(53.6, 10.0, 9.0, 11.0);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"HARD"}));
    Settings.RunwaySurfaceEmergency = 3;
    FindNearestAirportsAround(53.6, 10.0, 9.0, 11.0);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"SOFT", "HARD"}));
    Settings.RunwaySurfaceEmergency = 4;
    FindNearestAirportsAround(53.6, 10.0, 9.0, 11.0);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"WATER"}));
}

TEST_F(NearestAirports, ElevenQualifyingKeepTheTenNearestAndATieTakesFirstPlace)
{
    // N0 to N10 due north of the centre, 0.1 degree apart, offered farthest
    // first; TWIN stands on N0's spot and comes after it in the file.
    std::vector<AirportRecord> airports;
    for (int i = 10; i >= 0; --i)
        airports.push_back(MakeAirport(("N" + std::to_string(i)).c_str(), 50.05 + 0.1 * i, 8.0));
    airports.push_back(MakeAirport("TWIN", 50.05, 8.0));
    Load(airports);
    FindNearestAirportsAround(50.0, 8.0, 7.5, 8.5);
    std::vector<std::string> listed = Listed();
    ASSERT_EQ(listed.size(), 10u);
    EXPECT_EQ(listed[0], "TWIN");  // offered after N0, ties with it, goes first
    EXPECT_EQ(listed[1], "N0");
    EXPECT_EQ(listed[9], "N8");    // N9 and N10 dropped out
    for (int i = 1; i < 10; ++i)
        EXPECT_LE(GetNearestAirportEntry(i - 1)->distance, GetNearestAirportEntry(i)->distance);
}

TEST_F(NearestAirports, BandsAcrossTheAntimeridianFindBothSides)
{
    Load({MakeAirport("WEST", -16.5, -179.8), MakeAirport("EAST", -16.4, 179.6),
          MakeAirport("FAR", -16.4, 170.0)});
    FindNearestAirportsAround(-16.45, 179.9, 179.5, 180.0);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"WEST", "EAST"}));
    EXPECT_NEAR(std::sqrt(GetNearestAirportEntry(0)->distance) * 60.0,
                GreatCircleDistanceNm(-16.45, 179.9, -16.5, -179.8), 0.01);
    FindNearestAirportsAround(-16.45, -179.9, -180.0, -179.5);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"WEST", "EAST"}));
}

TEST_F(NearestAirports, FarAirportsInTheBandAreListedBehindTheNearOnes)
{
    Load({MakeAirport("SOUTH", 20.0, 10.0), MakeAirport("NEAR", 53.7, 10.0)});
    FindNearestAirportsAround(53.6, 10.0, 9.5, 10.5);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"NEAR", "SOUTH"}));
}

TEST_F(NearestAirports, CloseToThePoleTheWholeWorldIsOneBand)
{
    Load({MakeAirport("POLE", 89.5, -120.0), MakeAirport("OTHER", 89.0, 60.0)});
    FindNearestAirportsAround(89.99, 0.0, -1.0, 1.0);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"POLE", "OTHER"}));
}

TEST_F(NearestAirports, WithoutAirportsTheListStaysAsItWas)
{
    FindNearestAirportsAround(53.6, 10.0, 9.0, 11.0);
    EXPECT_EQ(GetNearestAirportCount(), 0);
    EXPECT_EQ(GetNearestAirportDistance(), -1.0);
    EXPECT_STREQ(GetNearestAirportIcao(0), "");
    EXPECT_STREQ(GetNearestAirportIcao(12), "");
}

TEST_F(NearestAirports, EmptyListIsFilledAroundTheMapCentreWhenAsked)
{
    // The map centre of a fresh start is the home position near Hamburg.
    Load({MakeAirport("EDDH", 53.63, 9.99), MakeAirport("EDHL", 53.80, 10.70)});
    EXPECT_STREQ(GetNearestAirportIcao(0), "EDDH");
    EXPECT_STREQ(GetNearestAirportIcao(1), "EDHL");
    EXPECT_STREQ(GetNearestAirportIcao(2), "");
    EXPECT_STREQ(GetNearestAirportList(), "EDDH");
}

TEST_F(NearestAirports, SelectingAnEntryOrAnIcaoSetsTheCurrentAirport)
{
    Load({MakeAirport("EDDH", 53.63, 9.99), MakeAirport("EDHL", 53.80, 10.70)});
    FindNearestAirportsAround(53.6, 10.0, 9.0, 11.0);
    SelectNearestAirport(1);
    EXPECT_STREQ(GetCurrentAirport()->icao, "EDHL");
    SelectNearestAirport(5);
    EXPECT_STREQ(GetCurrentAirport()->icao, "---");
    char icao[10] = "eddh";
    SelectAirport(icao);  // no archive: the record is taken, the details fail
    EXPECT_STREQ(icao, "EDDH");
    EXPECT_STREQ(GetCurrentAirport()->icao, "EDDH");
    SetLastNearestIcao("EDHL");
    EXPECT_STREQ(GetLastNearestIcao(), "EDHL");
}

TEST(GreatCircle, DistancesInTheSystemsNauticalMilesPerRadian)
{
    const double pi = 3.14159265358979323846;
    // One degree of the equator and a quarter meridian, at 3437.7468 nm a radian.
    EXPECT_NEAR(GreatCircleDistanceNm(0, 10, 0, 11), 3437.7468 * pi / 180, 1e-9);
    EXPECT_NEAR(GreatCircleDistanceNm(0, 0, 90, 0), 3437.7468 * pi / 2, 1e-6);
    // Across the antimeridian the short way; a point to itself is 0, not NaN.
    EXPECT_NEAR(GreatCircleDistanceNm(0, 179.5, 0, -179.5), 3437.7468 * pi / 180, 1e-9);
    EXPECT_EQ(GreatCircleDistanceNm(53.63, 9.99, 53.63, 9.99), 0.0);
    // Hamburg to Luebeck, the airports' reference points: about 27 nm.
    EXPECT_NEAR(GreatCircleDistanceNm(53.6304, 9.9882, 53.8054, 10.7192), 27.7, 0.3);
}

}  // namespace
