// The procedure database: runways and procedures found by their names, the
// revision pattern, the choice among routes of one name, values that are
// never pasted into the SQL, and a database that is not there.
#include "navdata/procedure_db.h"

#include "tests/navdata/nav_fixtures.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>

namespace {

// Builds one route row from its table ("sid", "star", "apptr" or "final" in these tests), its
// procedure name, the number of the runway it hangs on and its waypoints in flying order. The
// waypoint vector is moved into the row.
NavdataDbRoute Route(const char* table, const char* name, const char* runway,
                     std::vector<NavdataDbWaypoint> waypoints)
{
    return NavdataDbRoute{table, name, runway, std::move(waypoints)};
}

// Each test writes its own database under a fresh TempNavRoot. The missing-database test relies on
// nothing having been written before it runs.
class ProcedureDb : public ::testing::Test {
  protected:
    // Closing after every test keeps an open handle from one test's file from carrying over into
    // the next test's queries.
    void TearDown() override { CloseNavdataDb(); }
    void Write(const std::vector<NavdataDbAirport>& airports)
    {
        // WriteNavdataDb puts its reason for failing into problem, and the assertion prints it.
        // Because ASSERT sits inside a void helper, a failure returns only from Write, not from
        // the calling test.
        char problem[128] = "";
        ASSERT_TRUE(WriteNavdataDb(root.Path("Navdata/Navdata.db").c_str(), airports, problem, sizeof problem))
            << problem;
    }
    // Hamburg with two runways and procedures of each kind.
    void WriteHamburg()
    {
        // Runway entries are number, direction and length. Runway 15 exists so the long final has
        // a runway to hang on. The two "apptr" routes share the name I23 so the choice by nearness
        // can be tested.
        NavdataDbAirport eddh{"EDDH", {{"05", 50.2, 3250}, {"23", 230.2, 3250}, {"15", 153.0, 3666}}, {}};
        eddh.routes = {
            Route("sid", "STADE2B", "23", {{"ANEXI", 53.5222, 9.7703}, {"ESTAD", 53.5253, 9.5647}, {"STADE", 53.4953, 9.4469}}),
            Route("sid", "RIBSO1A", "05", {{"ALF04", 53.6946, 9.9413}, {"RIBSO", 53.8077, 9.3375}}),
            Route("star", "NOLGO1H", "23", {{"NOLGO", 53.3915, 10.1363}, {"MABAS", 53.5206, 10.2808}}),
            Route("apptr", "I23", "23", {{"PISAS", 53.7339, 10.1950}, {"ALF38", 53.6741, 10.0770}}),
            Route("apptr", "I23", "23", {{"SOSAX", 53.4926, 10.1154}, {"HAM07", 53.5311, 10.0821}}),
            Route("final", "I23", "23", {{"ALF38", 53.6741, 10.0770}, {"RW23", 53.6375, 10.0053}}),
            Route("final", "LONGNAMEFORAPPROACH", "15", {{"VERYLONGFIX", 53.7, 9.9}}),
            Route("sid", "NOWHERE1A", "99", {{"X", 1, 1}}),  // a runway the airport lacks
        };
        // A second airport carrying another STADE2B lets the any-runway search find two routes of
        // one name at two airports.
        NavdataDbAirport edhl{"EDHL", {{"07", 72.0, 2100}}, {Route("sid", "STADE2B", "07", {{"LUB", 53.94, 10.67}})}};
        Write({eddh, edhl});
    }
    // id starts at 0, but the tests expect -1 for an unknown runway, so GetRunwayId must write -1
    // itself rather than leave the output alone.
    int32_t Runway(const char* icao, const char* number)
    {
        int32_t id = 0;
        GetRunwayId(&id, icao, number);
        return id;
    }
    TempNavRoot root;
};

TEST_F(ProcedureDb, RunwaysAreFoundByAirportAndNumber)
{
    WriteHamburg();
    int32_t id = Runway("EDDH", "23");
    EXPECT_GT(id, 0);
    // EDDH has no runway 33, and EDHL has only 07, so a runway is matched by airport and number
    // together.
    EXPECT_EQ(Runway("EDDH", "33"), -1);
    EXPECT_EQ(Runway("EDHL", "23"), -1);
    double direction = -1, length = -1;
    GetRunwayDirectionLength(id, &direction, &length);
    EXPECT_DOUBLE_EQ(direction, 230.2);
    EXPECT_DOUBLE_EQ(length, 3250);
    // -7 can be told apart from any value the lookup would write, so an unknown id is seen to
    // leave both outputs untouched.
    direction = length = -7;
    GetRunwayDirectionLength(12345, &direction, &length);
    EXPECT_EQ(direction, -7);  // untouched
}

TEST_F(ProcedureDb, ARunwayGivenTwiceAnswersWithTheLastRow)
{
    // Both rows are runway 05; the lookup answers with 3100, the length of the row written later.
    Write({NavdataDbAirport{"EDDH", {{"05", 50, 3000}, {"05", 50, 3100}}, {}}});
    int32_t id = Runway("EDDH", "05");
    double direction = 0, length = 0;
    GetRunwayDirectionLength(id, &direction, &length);
    EXPECT_EQ(length, 3100);
}

TEST_F(ProcedureDb, RunwayRowsNoRunwayCanHaveAreRefused)
{
    // A damaged database, as another program leaves it: lengths of light
    // years, a negative one, one beyond every number, directions of no turn.
    sqlite3* db = nullptr;
    // The file is built with sqlite3 directly rather than through WriteNavdataDb, so the rows are
    // stored exactly as given, bad values included.
    ASSERT_EQ(sqlite3_open(root.Path("Navdata/Navdata.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE airports (airportid INTEGER, icao TEXT);"
                           "CREATE TABLE runways (runwayid INTEGER, airportid INTEGER, rwynumber TEXT,"
                           " direction REAL, length REAL);"
                           "INSERT INTO airports VALUES (1, 'EDDH');"
                           "INSERT INTO runways VALUES (10, 1, '05', 50.0, 1e12), (11, 1, '06', 60.0, -3000),"
                           " (12, 1, '07', 70.0, 1e999), (13, 1, '08', 1e300, 3000), (14, 1, '09', -1e999, 3000),"
                           " (15, 1, '10', 100.0, 'long'), (16, 1, '23', 230.0, 10663);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // Rows 10 to 14 each carry one impossible value, and both outputs must stay -7. A refused row
    // is therefore treated like an unknown id, with neither direction nor length written.
    for (int32_t id = 10; id <= 14; ++id) {
        double direction = -7, length = -7;
        GetRunwayDirectionLength(id, &direction, &length);
        EXPECT_EQ(direction, -7) << id;  // as for a runway that is not there
        EXPECT_EQ(length, -7) << id;
    }
    double direction = -7, length = -7;
    GetRunwayDirectionLength(15, &direction, &length);  // a text reads as 0
    EXPECT_EQ(length, 0.0);
    // Row 16 has a long but finite length, and it is kept: only impossible values are refused, not
    // large ones.
    GetRunwayDirectionLength(16, &direction, &length);
    EXPECT_EQ(direction, 230.0);
    EXPECT_EQ(length, 10663.0);
}

TEST_F(ProcedureDb, ProceduresOfARunwayWithNamesCutToEleven)
{
    WriteHamburg();
    std::vector<ProcedureRoute> routes;
    // Only STADE2B comes back, because RIBSO1A hangs on 05 and the other STADE2B is on EDHL's
    // runway.
    GetRoutesForRunway(&routes, Runway("EDDH", "23"), "sid");
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_STREQ(routes[0].name, "STADE2B");
    // This second call again yields one route, so the call replaces the vector's contents rather
    // than appending to them.
    GetRoutesForRunway(&routes, Runway("EDDH", "15"), "final");
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_STREQ(routes[0].name, "LONGNAMEFOR");
    std::vector<FlightPlanWaypoint> w;
    // The routeId from the listing is the key GetRouteWaypoints takes. Idents are cut to seven
    // characters: "VERYLONGFIX" comes back as "VERYLON".
    ASSERT_TRUE(GetRouteWaypoints(&w, routes[0].routeId));
    EXPECT_STREQ(w[0].ident, "VERYLON");
}

TEST_F(ProcedureDb, WaypointsComeInTheirOrderAsFixesWithoutAltitude)
{
    WriteHamburg();
    std::vector<FlightPlanWaypoint> w;
    // The reference point is given as longitude, then latitude. Only one STADE2B hangs on runway
    // 23, so the reference does not change which route is taken here.
    ASSERT_TRUE(GetRouteWaypointsByName(&w, Runway("EDDH", "23"), "STADE2B", "sid", 9.9, 53.6));
    ASSERT_EQ(w.size(), 3u);
    EXPECT_STREQ(w[0].ident, "ANEXI");
    EXPECT_STREQ(w[2].ident, "STADE");
    // Positions come back as floats, so they are compared at float precision.
    EXPECT_FLOAT_EQ(w[1].lon, 9.5647f);
    EXPECT_FLOAT_EQ(w[1].lat, 53.5253f);
    for (const FlightPlanWaypoint& p : w) {
        EXPECT_EQ(p.kind, 5);
        EXPECT_EQ(p.altitude, 0.0f);
    }
}

TEST_F(ProcedureDb, ARouteWithAWaypointOffTheEarthGivesNoWaypoints)
{
    // A damaged file: one point far away would put the plan at infinity.
    NavdataDbAirport eddh{"EDDH", {{"05", 50.2, 3250}}, {}};
    // FAR has a latitude of 1e300 and WEST a longitude of -180.5. Both routes open with a good
    // fix, so the whole route is refused because of a single bad point.
    eddh.routes = {Route("sid", "FAR1A", "05", {{"ALF04", 53.69, 9.94}, {"FAR", 1e300, 9.3}}),
                   Route("sid", "WEST1A", "05", {{"ALF04", 53.69, 9.94}, {"WEST", 53.8, -180.5}}),
                   Route("sid", "GOOD1A", "05", {{"ALF04", 53.69, 9.94}, {"RIBSO", 53.8, 9.3}})};
    Write({eddh});
    int32_t runway = Runway("EDDH", "05");
    std::vector<FlightPlanWaypoint> w;
    for (const char* name : {"FAR1A", "WEST1A"}) {
        // Putting one element in first shows that the call empties the vector: the bad route still
        // counts as found and returns true, but it hands out no waypoints.
        w.assign(1, FlightPlanWaypoint{});
        ASSERT_TRUE(GetRouteWaypointsByName(&w, runway, name, "sid", 9.9, 53.6)) << name;
        EXPECT_TRUE(w.empty()) << name;
    }
    // A sound route on the same runway is unaffected by its damaged neighbours.
    ASSERT_TRUE(GetRouteWaypointsByName(&w, runway, "GOOD1A", "sid", 9.9, 53.6));
    EXPECT_EQ(w.size(), 2u);
}

TEST_F(ProcedureDb, AnotherRevisionIsFoundByItsPatternAndANameWithoutDigitsIsNot)
{
    WriteHamburg();
    // In "STADE3B" the revision digit and the letter after it give way to %, so STADE3B can match
    // STADE2B.
    char pattern[16] = "STADE3B";
    MakeLikePattern(pattern);
    EXPECT_STREQ(pattern, "STADE%");
    char plain[16] = "NODIGITS";
    MakeLikePattern(plain);
    EXPECT_STREQ(plain, "NODIGITS");
    std::vector<FlightPlanWaypoint> w;
    // STADE3B is not stored; it is found through its pattern as STADE2B. The reference 0, 0 does
    // not matter because only one route matches.
    EXPECT_TRUE(GetRouteWaypointsByName(&w, Runway("EDDH", "23"), "STADE3B", "sid", 0, 0));
    EXPECT_STREQ(w[0].ident, "ANEXI");
    w.assign(1, FlightPlanWaypoint{});
    // "STADEB" has no digit, so it is looked up as it stands. Nothing matches, the call returns
    // false, and w keeps its single element.
    EXPECT_FALSE(GetRouteWaypointsByName(&w, Runway("EDDH", "23"), "STADEB", "sid", 0, 0));
    EXPECT_EQ(w.size(), 1u);  // untouched
}

TEST_F(ProcedureDb, OfTwoRoutesOfOneNameTheOneNearerTheReferenceIsTaken)
{
    WriteHamburg();
    std::vector<FlightPlanWaypoint> w;
    int32_t runway = Runway("EDDH", "23");
    // The reference (10.12, 53.49) lies beside SOSAX (10.1154, 53.4926), so the second I23
    // transition is taken. The reference on 187 lies beside PISAS, so the first one is taken.
    ASSERT_TRUE(GetRouteWaypointsByName(&w, runway, "I23", "apptr", 10.12, 53.49));
    EXPECT_STREQ(w[0].ident, "SOSAX");
    ASSERT_TRUE(GetRouteWaypointsByName(&w, runway, "I23", "apptr", 10.2, 53.75));
    EXPECT_STREQ(w[0].ident, "PISAS");
    std::vector<std::vector<FlightPlanWaypoint>> all;
    // This search hands out every route of the name rather than choosing one: both I23 transitions
    // come back.
    ASSERT_TRUE(GetRouteWaypointsByNameAnyRunway(&all, runway, "I23", "apptr"));
    EXPECT_EQ(all.size(), 2u);
    // A runway id of -1 widens the search to every airport.
    ASSERT_TRUE(GetRouteWaypointsByNameAnyRunway(&all, -1, "STADE2B", "sid"));
    EXPECT_EQ(all.size(), 2u);  // Hamburg's and Luebeck's
    EXPECT_FALSE(GetRouteWaypointsByNameAnyRunway(&all, -1, "NOWHERE1A", "sid"));  // its runway was left out
    // A failing search also empties all, so stale routes from the call before are not left behind.
    EXPECT_TRUE(all.empty());
}

TEST_F(ProcedureDb, ValuesAreBoundAndOnlyProcedureTablesAreNamed)
{
    WriteHamburg();
    // The quote characters stay inside the bound value, so this string matches no airport.
    EXPECT_EQ(Runway("EDDH' or '1'='1", "23"), -1);
    std::vector<ProcedureRoute> routes;
    GetRoutesForRunway(&routes, Runway("EDDH", "23"), "sid where 1=1; drop table runways; --");
    EXPECT_TRUE(routes.empty());
    std::vector<FlightPlanWaypoint> w;
    EXPECT_FALSE(GetRouteWaypointsByName(&w, Runway("EDDH", "23"), "x' or name like '%", "sid", 0, 0));
    // "runways" is not a procedure table, so it is refused as a table name before any query runs.
    EXPECT_FALSE(GetRouteWaypointsByName(&w, 1, "STADE2B", "runways", 0, 0));
    EXPECT_GT(Runway("EDDH", "23"), 0);  // the runways are still there
    EXPECT_TRUE(IsProcedureTable("final"));
    EXPECT_FALSE(IsProcedureTable("waypoints"));
}

TEST_F(ProcedureDb, MissingDatabaseAnswersNothingAndIsOpenedOnceItIsThere)
{
    EXPECT_EQ(Runway("EDDH", "23"), -1);
    // The vectors are filled in advance so the tests can show each query empties them even with no
    // database present.
    std::vector<ProcedureRoute> routes(1);
    GetRoutesForRunway(&routes, 1, "sid");
    EXPECT_TRUE(routes.empty());
    std::vector<FlightPlanWaypoint> w(2);
    // A positive route id answers true with no waypoints, while -1 answers false, even when the
    // file is missing.
    EXPECT_TRUE(GetRouteWaypoints(&w, 1));
    EXPECT_TRUE(w.empty());
    EXPECT_FALSE(GetRouteWaypoints(&w, -1));
    EXPECT_FALSE(std::filesystem::exists(root.Path("Navdata/Navdata.db")));  // never created by a query
    WriteHamburg();
    // The database is found once it is written, without any explicit open, so the queries open it
    // on first use after it appears.
    EXPECT_GT(Runway("EDDH", "23"), 0);
    CloseNavdataDb();
    CloseNavdataDb();  // twice is fine
}

}  // namespace
