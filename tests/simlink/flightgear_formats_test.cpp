// FlightGear's text formats: the aircraft and AI datagrams field by field,
// what makes one unusable, the time datagram, and the route file scanner.
#include "simlink/flightgear_formats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An aircraft line of the 55 fields: the numbers 1..19, three texts, 32
// buttons and the route path (left out when routePath is null).
std::string AircraftLine(std::vector<std::string> numbers, const std::string& callsign,
                         const std::string& aircraft, const std::string& airport, int pressed = -1,
                         const char* routePath = "")
{
    // Each number is followed by its separator and the 32 buttons are each preceded by one, so the
    // line has no separator before its newline. With a route path of "" the line still ends in an
    // empty 55th field, which is unlike leaving it out.
    std::string line;
    for (const std::string& n : numbers)
        line += n + ";";
    line += callsign + ";" + aircraft + ";" + airport;
    // Button i reads "1" only when i equals pressed, so the default of -1 leaves all 32 at "0".
    for (int i = 0; i < 32; ++i)
        line += i == pressed ? ";1" : ";0";
    // A null routePath leaves the field out, so the line has 54 fields; an empty string adds an
    // empty 55th field.
    if (routePath)
        line += std::string(";") + routePath;
    return line + "\n";
}

// The 19 values are in field order and nearly all differ, so a field read into the wrong slot
// shows up in the checks. By the tests, index 0 is altitude, 3 latitude, 12 pitch, 14 waypoint
// distance, 15 time to go, 16 the integer waypoint index, 17 weather and 18 spare.
std::vector<std::string> Numbers()
{
    return {"3500.5", "12.25", "10.0125", "53.6301", "3480", "271.5", "120", "250", "15", "-4.5",
            "2.5",    "-8.25", "3.5",     "-12",     "4200", "1800",  "2",   "1",   "7"};
}

// The report starts zeroed, so fields a line does not carry read as 0. It is returned even when a
// drop is expected, and a mismatched result prints the line.
FlightGearAircraftReport Parse(const std::string& line, LinkDrop expected = LinkDrop::None)
{
    FlightGearAircraftReport r{};
    EXPECT_EQ(ParseFlightGearAircraft(line.data(), line.size(), &r), expected) << line;
    return r;
}

TEST(FlightGearAircraftDatagram, EveryFieldLandsInItsPlace)
{
    // Three distinct texts, no pressed button and a route path make a full line of 55 fields.
    FlightGearAircraftReport r =
        Parse(AircraftLine(Numbers(), "D-EABC", "c172p", "EDDH", -1, "/home/pilot/route.xml"));
    EXPECT_EQ(r.altitude, 3500.5f);
    EXPECT_EQ(r.groundAltitude, 12.25f);
    EXPECT_EQ(r.longitude, 10.0125f);
    EXPECT_EQ(r.latitude, 53.6301f);
    EXPECT_EQ(r.heightAboveGround, 3480.0f);
    EXPECT_EQ(r.trueHeading, 271.5f);
    EXPECT_EQ(r.groundSpeed, 120.0f);
    EXPECT_EQ(r.temperature, -4.5f);
    EXPECT_EQ(r.verticalSpeed, -8.25f);
    EXPECT_EQ(r.bank, -12.0f);
    EXPECT_EQ(r.ete, 1800.0f);
    EXPECT_EQ(r.waypointIndex, 2);
    EXPECT_EQ(r.weather, 1);
    EXPECT_EQ(r.spare, 7);
    EXPECT_STREQ(r.callsign, "D-EABC");
    EXPECT_STREQ(r.aircraft, "c172p");
    EXPECT_STREQ(r.nearestAirport, "EDDH");
    // -1 is what the parser stores when no button reads as pressed.
    EXPECT_EQ(r.firstButton, -1);
    EXPECT_TRUE(r.hasRoutePath);
    EXPECT_STREQ(r.routePath, "/home/pilot/route.xml");
}

TEST(FlightGearAircraftDatagram, AnEmptyTextDoesNotMoveTheFieldsAfterIt)
{
    // The empty texts make adjacent separators, which still count as three fields. Pressing button
    // 0 shows that index 0 is told apart from the -1 of none pressed.
    FlightGearAircraftReport r = Parse(AircraftLine(Numbers(), "", "", "", 0, "/r.xml"));
    EXPECT_STREQ(r.callsign, "");
    EXPECT_STREQ(r.nearestAirport, "");
    EXPECT_EQ(r.firstButton, 0);
    EXPECT_STREQ(r.routePath, "/r.xml");
}

TEST(FlightGearAircraftDatagram, OnlyTheFirstPressedButtonCounts)
{
    std::string line = AircraftLine(Numbers(), "A", "B", "C", 3, "/x.xml");
    // With the texts "A", "B" and "C", buttons 0 to 3 follow the airport as 0,0,0,1; the find only
    // confirms that layout before the line is edited.
    size_t at = line.find(";0;0;0;1;");  // buttons 0..3
    ASSERT_NE(at, std::string::npos);
    // The last ";0;" before the path is button 31 with the separator after it, so replacing those
    // 3 characters presses a second button, later than the first.
    line.replace(line.rfind(";0;/x.xml"), 3, ";1;");  // button 31 too
    FlightGearAircraftReport r = Parse(line);
    EXPECT_EQ(r.firstButton, 3);
    EXPECT_STREQ(r.routePath, "/x.xml");
}

TEST(FlightGearAircraftDatagram, RoutePathRunsToTheLineEndAndMayBeMissing)
{
    // The path keeps its inner semicolon, because the route field runs to the line end, and its
    // trailing carriage return is removed.
    FlightGearAircraftReport r = Parse(AircraftLine(Numbers(), "A", "B", "C", -1, "/a;b/route.xml\r"));
    EXPECT_STREQ(r.routePath, "/a;b/route.xml");
    // Null gives a 54-field line and no path; the empty string gives a path that is present and
    // empty.
    r = Parse(AircraftLine(Numbers(), "A", "B", "C", -1, nullptr));
    EXPECT_FALSE(r.hasRoutePath);
    r = Parse(AircraftLine(Numbers(), "A", "B", "C", -1, ""));
    EXPECT_TRUE(r.hasRoutePath);
    EXPECT_STREQ(r.routePath, "");
}

// A protocol definition of 20 fields: the numbers 1..19 and the callsign.
std::string TwentyFields(const std::string& callsign)
{
    // Nineteen numbers and a callsign make 20 fields, with no separator before the newline.
    std::string line;
    for (const std::string& n : Numbers())
        line += n + ";";
    return line + callsign + "\n";
}

TEST(FlightGearAircraftDatagram, AShorterLineKeepsWhatItDoesNotCarry)
{
    // A full line first fills every field, so the later shorter lines show which fields they
    // overwrite and which they keep.
    FlightGearAircraftReport r = Parse(AircraftLine(Numbers(), "D-EABC", "c172p", "EDDH", 4, "/r.xml"));
    std::vector<std::string> numbers = Numbers();
    numbers[3] = "47.25";
    std::string line;
    for (const std::string& n : numbers)
        line += n + ";";
    line += "D-EXYZ\n";
    ASSERT_EQ(ParseFlightGearAircraft(line.data(), line.size(), &r), LinkDrop::None) << line;
    EXPECT_EQ(r.fieldsArrived, 20);
    EXPECT_EQ(r.latitude, 47.25f);
    EXPECT_EQ(r.spare, 7);
    EXPECT_STREQ(r.callsign, "D-EXYZ");
    // The texts past the callsign are kept, but the buttons and the route path are reset when
    // absent: firstButton goes back to -1 and hasRoutePath to false.
    EXPECT_STREQ(r.aircraft, "c172p");        // kept
    EXPECT_STREQ(r.nearestAirport, "EDDH");   // kept
    EXPECT_EQ(r.firstButton, -1);             // no buttons came: none pressed
    EXPECT_FALSE(r.hasRoutePath);

    // Down to the position; the rest keeps its value.
    ASSERT_EQ(ParseFlightGearAircraft("9000;11;8.5;50.5", 16, &r), LinkDrop::None);
    EXPECT_EQ(r.fieldsArrived, 4);
    EXPECT_EQ(r.altitude, 9000.0f);
    EXPECT_EQ(r.latitude, 50.5f);
    EXPECT_EQ(r.heightAboveGround, 3480.0f);
    EXPECT_STREQ(r.callsign, "D-EXYZ");

    // Some of the buttons: the first pressed one among them counts.
    std::string partial = TwentyFields("A");
    // Dropping the newline lets more fields be appended. The aircraft, the airport and four
    // buttons make 26 fields in all.
    partial.pop_back();
    partial += ";B;C;0;0;1;0\n";
    ASSERT_EQ(ParseFlightGearAircraft(partial.data(), partial.size(), &r), LinkDrop::None);
    EXPECT_EQ(r.fieldsArrived, 26);
    EXPECT_EQ(r.firstButton, 2);
    EXPECT_STREQ(r.nearestAirport, "C");
}

TEST(FlightGearAircraftDatagram, LinesThatEndBeforeTheirPositionAreDroppedWhole)
{
    // r holds an accepted 20-field line; every rejected line below must leave it byte for byte the
    // same.
    FlightGearAircraftReport r = Parse(TwentyFields("KEEP"));
    FlightGearAircraftReport before = r;
    // The empty text and three numbers, with or without a newline, all end before the latitude
    // field.
    for (std::string bad : {std::string(""), std::string("3500;12;10.0"), std::string("3500;12;10.0\n")}) {
        EXPECT_EQ(ParseFlightGearAircraft(bad.data(), bad.size(), &r), LinkDrop::TooFewFields) << bad;
        EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << bad;
    }
}

// A number is what its field starts with, 0 when it starts with none: no
// value drops the line.
TEST(FlightGearAircraftDatagram, NumbersAreWhatTheirFieldsStartWith)
{
    std::vector<std::string> numbers = Numbers();
    // Each edit below tests one reading rule: a trailing unit is ignored, text or an empty field
    // gives 0, and leading spaces and exponents are accepted.
    numbers[0] = "3500.5ft";   // altitude
    numbers[4] = "high";       // height above ground
    numbers[12] = "";          // pitch
    numbers[14] = " -12e2m";   // waypoint distance
    numbers[15] = "12.5s";     // time to go
    // The waypoint index is an integer field, so 4.9 is cut to 4, not rounded.
    numbers[16] = "4.9";       // waypoint index, an integer
    numbers[17] = "x";         // weather
    // This value is beyond a 32-bit int, and the expectation below is that it is held at
    // INT32_MAX, not wrapped.
    numbers[18] = "3000000000";
    FlightGearAircraftReport r = Parse(AircraftLine(numbers, "A", "B", "C", 5, "/r.xml"));
    EXPECT_EQ(r.altitude, 3500.5f);
    EXPECT_EQ(r.heightAboveGround, 0.0f);
    EXPECT_EQ(r.pitch, 0.0f);
    EXPECT_EQ(r.waypointDistance, -1200.0f);
    EXPECT_EQ(r.ete, 12.5f);
    EXPECT_EQ(r.waypointIndex, 4);
    EXPECT_EQ(r.weather, 0);
    EXPECT_EQ(r.spare, INT32_MAX);
    EXPECT_EQ(r.latitude, 53.6301f);  // the fields after them in their places
    EXPECT_STREQ(r.callsign, "A");
    EXPECT_EQ(r.firstButton, 5);
    EXPECT_STREQ(r.routePath, "/r.xml");

    // None of these starts with a decimal number the parser accepts: double signs, a hex prefix, a
    // lone point or sign, an exponent with no digits, or an overflow to infinity. Each one reads
    // as 0.
    for (const char* none : {"abc", "--1", "+-1", "0x1A", ".", "-", "1e999", "e5"}) {
        numbers = Numbers();
        numbers[15] = none;
        EXPECT_EQ(Parse(AircraftLine(numbers, "A", "B", "C")).ete, 0.0f) << none;
    }
    // Only the longest decimal prefix counts. "1e2e3" stops after its first exponent, giving 100,
    // and "1.5.2" stops at its second point, giving 1.5.
    for (auto [text, value] : {std::pair{"-.5x", -0.5f}, {"7.", 7.0f}, {"1e2e3", 100.0f}, {"1.5.2", 1.5f}}) {
        numbers = Numbers();
        numbers[15] = text;
        EXPECT_EQ(Parse(AircraftLine(numbers, "A", "B", "C")).ete, value) << text;
    }
}

TEST(FlightGearAircraftDatagram, APositionThatIsNoNumberAtAllKeepsTheLastOne)
{
    // The first parse sets latitude to 53.6301. Each bad latitude below must leave it unchanged
    // while the line is still accepted.
    FlightGearAircraftReport r = Parse(AircraftLine(Numbers(), "A", "B", "C"));
    for (const char* none : {"", "abc", "nan", "inf", "1e999", "--1"}) {
        std::vector<std::string> numbers = Numbers();
        numbers[3] = none;       // latitude
        numbers[0] = "4000";
        // The length of 1023 is more than the line's. The parse stops at the NUL that c_str puts
        // after the text, as TheTextEndsAtItsLengthOrAtANul shows.
        ASSERT_EQ(ParseFlightGearAircraft(AircraftLine(numbers, "A", "B", "C").c_str(), 1023, &r), LinkDrop::None)
            << none;
        EXPECT_EQ(r.latitude, 53.6301f) << none;
        EXPECT_EQ(r.altitude, 4000.0f) << none;
    }
    std::vector<std::string> numbers = Numbers();
    // By the prefix rule, a trailing hemisphere letter or other text still leaves a usable
    // position.
    numbers[2] = "8.5E";  // a longitude with its hemisphere
    numbers[3] = "50.25abc";
    r = Parse(AircraftLine(numbers, "A", "B", "C"));
    EXPECT_EQ(r.longitude, 8.5f);
    EXPECT_EQ(r.latitude, 50.25f);
}

TEST(FlightGearAircraftDatagram, ButtonsThatAreNoNumbersAreNotPressed)
{
    std::string line = AircraftLine(Numbers(), "A", "B", "C", 6, "/r.xml");
    // The first ";0;" in the line is button 0, because no number field is exactly 0. An unreadable
    // button does not shift the callsign or the route path.
    line.replace(line.find(";0;"), 3, ";x;");  // button 0
    FlightGearAircraftReport r = Parse(line);
    EXPECT_EQ(r.firstButton, 6);
    EXPECT_STREQ(r.callsign, "A");
    EXPECT_STREQ(r.routePath, "/r.xml");
    std::string partial = TwentyFields("A");
    partial.pop_back();
    // The sixth field past the callsign is "2s", which reads as 2 and counts as pressed, so
    // pressing is not tied to the value 1. The "x" before it is not pressed.
    r = Parse(partial + ";B;C;0;x;2s\n");
    EXPECT_EQ(r.fieldsArrived, 25);
    EXPECT_EQ(r.firstButton, 2);
}

TEST(FlightGearAircraftDatagram, ValuesFlightGearCouldNotWorkOutReadAsZero)
{
    // The spellings of infinity and NaN are matched in any case and with spaces; "nanx" and "in"
    // are here too. In fields other than the position they all read as 0, while the latitude keeps
    // its value.
    for (const char* missing : {"inf", "-inf", "nan", "-nan", "INF", " nan ", "infinity", "nanx", "in"}) {
        std::vector<std::string> numbers = Numbers();
        numbers[0] = missing;   // altitude
        numbers[14] = missing;  // waypoint distance
        numbers[15] = missing;  // time to go
        FlightGearAircraftReport r = Parse(AircraftLine(numbers, "A", "B", "C"));
        EXPECT_EQ(r.altitude, 0.0f) << missing;
        EXPECT_EQ(r.waypointDistance, 0.0f) << missing;
        EXPECT_EQ(r.ete, 0.0f) << missing;
        EXPECT_EQ(r.latitude, 53.6301f) << missing;
    }
}

TEST(FlightGearAircraftDatagram, NumbersMayHaveSpacesAndSigns)
{
    std::vector<std::string> numbers = Numbers();
    // The leading space, plus sign and trailing space are accepted, and so is the exponent form of
    // 10.0125.
    numbers[0] = " +3500.5 ";
    numbers[2] = "1.00125e1";
    FlightGearAircraftReport r = Parse(AircraftLine(numbers, "A", "B", "C"));
    EXPECT_EQ(r.altitude, 3500.5f);
    EXPECT_EQ(r.longitude, 10.0125f);
}

TEST(FlightGearAircraftDatagram, TextsAreCutToTheirFieldsAndKeptOnOneLine)
{
    std::string longName(80, 'x');
    // The long texts are cut to 19, 49 and 11 characters, and the line still parses as a whole.
    FlightGearAircraftReport r = Parse(AircraftLine(Numbers(), "CALLSIGN-TOO-LONG-FOR-IT", longName, "ABCDEFGHIJKLMN"));
    EXPECT_EQ(std::strlen(r.callsign), 19u);
    EXPECT_EQ(std::strlen(r.aircraft), 49u);
    EXPECT_STREQ(r.nearestAirport, "ABCDEFGHIJK");
    // The literal is split after \x01 so that the hex escape does not absorb the E and F after it.
    // The control characters 0x01, tab and 0x7f each become one space.
    r = Parse(AircraftLine(Numbers(), "D\x01" "EF", "c\tx", "ED\x7f" "H"));
    EXPECT_STREQ(r.callsign, "D EF");
    EXPECT_STREQ(r.aircraft, "c x");
    EXPECT_STREQ(r.nearestAirport, "ED H");
}

TEST(FlightGearAircraftDatagram, TheTextEndsAtItsLengthOrAtANul)
{
    std::string line = AircraftLine(Numbers(), "A", "B", "C", -1, "/route.xml");
    FlightGearAircraftReport r{};
    // Taking away 5 characters cuts ".xml\n", so the route path ends at the given length, not at
    // the newline.
    EXPECT_EQ(ParseFlightGearAircraft(line.data(), line.size() - 5, &r), LinkDrop::None);
    EXPECT_STREQ(r.routePath, "/route");
    // A NUL at index 10 leaves only two fields, which ends before the position, so the line is
    // dropped.
    line[10] = '\0';  // "3500.5;12."
    EXPECT_EQ(ParseFlightGearAircraft(line.data(), line.size(), &r), LinkDrop::TooFewFields);
}

TEST(FlightGearAircraftDatagram, CallsignsWithSemicolonsTakeTheirPieces)
{
    // The pieces of the callsign and of the route path are joined back with their semicolons, and
    // the fields after them stay in place.
    FlightGearAircraftReport r = Parse(AircraftLine(Numbers(), "A;B;C", "c172p", "EDDH", 2, "/r;1.xml"));
    EXPECT_STREQ(r.callsign, "A;B;C");
    EXPECT_STREQ(r.aircraft, "c172p");
    EXPECT_STREQ(r.nearestAirport, "EDDH");
    EXPECT_EQ(r.firstButton, 2);
    EXPECT_STREQ(r.routePath, "/r;1.xml");
    // A callsign of digits in pieces: the buttons are still the last 32 integers.
    r = Parse(AircraftLine(Numbers(), "1;2", "c172p", "EDDH", -1, ""));
    EXPECT_STREQ(r.callsign, "1;2");
    EXPECT_EQ(r.firstButton, -1);
    // Past eight extra pieces the callsign keeps its first and the numbers
    // before it stand.
    r = Parse(AircraftLine(Numbers(), "a;b;c;d;e;f;g;h;i;j", "c172p", "EDDH"));
    EXPECT_STREQ(r.callsign, "a");
    EXPECT_EQ(r.latitude, 53.6301f);
    EXPECT_EQ(r.spare, 7);
    // A button that is no number reads as not pressed; it makes no callsign
    // pieces of the fields before it.
    std::string line = AircraftLine(Numbers(), "A", "B", "C", -1, "");
    // In a line whose route path is empty, the last ";0;" is button 31 and the route field's
    // separator.
    line.replace(line.rfind(";0;"), 3, ";x;");
    r = Parse(line);
    EXPECT_STREQ(r.callsign, "A");
    EXPECT_STREQ(r.aircraft, "B");
    EXPECT_EQ(r.firstButton, -1);
}

std::vector<FlightGearAiRecord> ParseAi(const std::string& text, LinkDrop expected, int* announced = nullptr)
{
    // There is room for 400 records. stored and n start at -1 so that an output the parser never
    // writes is noticed; a stored count of 0 or less gives an empty vector.
    std::vector<FlightGearAiRecord> records(400);
    int stored = -1, n = -1;
    EXPECT_EQ(ParseFlightGearAi(text.data(), text.size(), records.data(), 400, &stored, &n), expected) << text;
    records.resize(stored > 0 ? stored : 0);
    if (announced)
        *announced = n;
    return records;
}

TEST(FlightGearAiDatagram, RecordsOfSevenFields)
{
    int n = 0;
    // Each record is seven fields: callsign, heading, altitude, latitude, longitude, id and a
    // seventh field. The count comes first.
    auto records = ParseAi("2;DLH123;90.5;3500;53.5;10.1;17;1;KLM9;270;12000;52.1;4.5;18;1\n", LinkDrop::None, &n);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].callsign, "DLH123");
    EXPECT_EQ(records[0].trueHeading, 90.5);
    EXPECT_EQ(records[0].altitude, 3500.0);
    EXPECT_EQ(records[0].latitude, 53.5);
    EXPECT_EQ(records[0].longitude, 10.1);
    EXPECT_EQ(records[1].id, 18u);
}

TEST(FlightGearAiDatagram, EmptyPlacesOfTheListAreLeftOut)
{
    // Places with an empty callsign take no slot. The text here also has no trailing newline.
    auto records = ParseAi("3;;0;0;0;0;0;0;AB1;10;1000;50;8;5;1;;0;0;0;0;0;0", LinkDrop::None);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].callsign, "AB1");
}

TEST(FlightGearAiDatagram, TheSeventhFieldIsReadByNoOne)
{
    // A protocol of the user's may send anything there, 0 included.
    auto records = ParseAi("3;ZERO;90;3000;53.5;10.0;6;0;ONE;90;3000;53.6;10.1;7;1;TEXT;90;3000;53.7;10.2;8;x",
                           LinkDrop::None);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_STREQ(records[0].callsign, "ZERO");
    EXPECT_STREQ(records[2].callsign, "TEXT");
}

TEST(FlightGearAiDatagram, PlacesOfAircraftThatHaveGoneAreLeftOut)
{
    // FlightGear goes on sending such a place with id -1 at its last position.
    auto records = ParseAi("2;GONE;90;3000;53.5;10.0;-1;1;HERE;90;3000;53.6;10.1;7;1", LinkDrop::None);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].callsign, "HERE");
}

TEST(FlightGearAiDatagram, ZeroCarriesNothing)
{
    int n = -1;
    // A count of 0 stores nothing, and a negative count also gives no records.
    EXPECT_TRUE(ParseAi("0", LinkDrop::None, &n).empty());
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(ParseAi("-5;x", LinkDrop::None, &n).empty());
}

// A protocol may send the number of aircraft FlightGear knows and fewer
// places: the whole records of the text are read, one it ends in is not.
TEST(FlightGearAiDatagram, ACountPastTheRecordsOfTheTextKeepsTheWholeOnes)
{
    int n = 0;
    // The count announces two records but only one is whole; n still reports the announced 2.
    auto records = ParseAi("2;A;1;2;3;4;5;6", LinkDrop::None, &n);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].callsign, "A");
    EXPECT_EQ(n, 2);
    // B ends after its id, so only A, whose id is 5, is kept.
    records = ParseAi("2;A;1;2;3;4;5;6;B;1;2;3;4;5", LinkDrop::None);  // no seventh field for B
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, 5u);
    // A huge count does not make the parser go past the text; the unfinished B is left out.
    records = ParseAi("1000000;A;1;2;3;4;5;6;B;1", LinkDrop::None);
    ASSERT_EQ(records.size(), 1u);
    // A callsign in pieces still takes them.
    records = ParseAi("25;A;B;1;2;3;4;5;6;C;9;2;3.5;4;7;6;D;1;2", LinkDrop::None);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].callsign, "A;B");
    EXPECT_STREQ(records[1].callsign, "C");
    EXPECT_EQ(records[1].latitude, 3.5);
}

TEST(FlightGearAiDatagram, NumbersAreWhatTheirFieldsStartWith)
{
    int n = -1;
    // The id 5.9 is cut to 5. B's empty heading and empty id read as 0, and a record with id 0 is
    // kept.
    auto records = ParseAi("2;A;12.5deg;x;53.5N;10.25E;5.9;6;B;;3000ft;52;8;;1", LinkDrop::None, &n);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].trueHeading, 12.5);
    EXPECT_EQ(records[0].altitude, 0.0);
    EXPECT_EQ(records[0].latitude, 53.5);
    EXPECT_EQ(records[0].longitude, 10.25);
    EXPECT_EQ(records[0].id, 5u);
    EXPECT_STREQ(records[1].callsign, "B");
    EXPECT_EQ(records[1].trueHeading, 0.0);
    EXPECT_EQ(records[1].altitude, 3000.0);
    EXPECT_EQ(records[1].id, 0u);
    // The count too: "2x" is 2, a count that is no number is 0.
    records = ParseAi("2x;A;1;2;3;4;5;6;B;1;2;3;4;6;6", LinkDrop::None, &n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(records.size(), 2u);
    for (const char* none : {"x", "", "nan;A;1;2;3;4;5;6"}) {
        EXPECT_TRUE(ParseAi(none, LinkDrop::None, &n).empty()) << none;
        EXPECT_EQ(n, 0) << none;
    }
}

TEST(FlightGearAiDatagram, CallsignsWithSemicolonsKeepTheRecordsAfterThem)
{
    // "AB;12" would read as a heading of 12 and a latitude of 6000.
    auto records = ParseAi("4;AB;12;180;6000;53.4;9.9;6;1;X;Y;Z;90;3000;52;8;7;1;KLM1;10;900;51;7;8;1;;0;0;0;0;0;0\n",
                           LinkDrop::None);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_STREQ(records[0].callsign, "AB;12");
    EXPECT_EQ(records[0].altitude, 6000.0);
    EXPECT_EQ(records[0].latitude, 53.4);
    EXPECT_STREQ(records[1].callsign, "X;Y;Z");
    EXPECT_EQ(records[1].id, 7u);
    EXPECT_STREQ(records[2].callsign, "KLM1");
    EXPECT_EQ(records[2].longitude, 7.0);
}

TEST(FlightGearAiDatagram, HeadingOrAltitudeNotWorkedOutReadsAsZeroButAPositionMustBeThere)
{
    // A heading or altitude that is NaN or infinite reads as 0, and the record is kept.
    auto records = ParseAi("1;A;nan;-inf;53.5;10.0;5;1", LinkDrop::None);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].trueHeading, 0.0);
    EXPECT_EQ(records[0].altitude, 0.0);
    // A record whose position is no number takes no slot; the others do.
    records = ParseAi("3;A;90;3000;nan;10.0;5;1;B;90;3000;52;;6;1;C;90;3000;51;9;7;1", LinkDrop::None);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].callsign, "C");
}

// One aircraft off the earth once dropped the datagram: every other one froze.
TEST(FlightGearAiDatagram, APositionOffTheEarthLeavesOutThatRecordAlone)
{
    int n = 0;
    // B's latitude of 91 and C's longitude of -180.5 are out of range. Those two records are left
    // out and n still reports the count of 4.
    auto records = ParseAi("4;A;1;2;53;9;5;6;B;1;2;91;4;6;6;C;1;2;3;-180.5;7;6;D;1;2;54;10;8;6", LinkDrop::None, &n);
    EXPECT_EQ(n, 4);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].callsign, "A");
    EXPECT_STREQ(records[1].callsign, "D");
}

TEST(FlightGearAiDatagram, NoMoreRecordsThanTheCallerHasRoomFor)
{
    std::string text = "3";
    for (int i = 1; i <= 3; ++i)
        text += ";A;1;2;3;4;" + std::to_string(i) + ";x";
    std::vector<FlightGearAiRecord> records(2);
    int stored = 0, n = 0;
    // With room for 2 records, the third is not stored and the datagram is still accepted; n
    // reports all 3 that were announced.
    EXPECT_EQ(ParseFlightGearAi(text.data(), text.size(), records.data(), 2, &stored, &n), LinkDrop::None);
    EXPECT_EQ(stored, 2);
    EXPECT_EQ(n, 3);
}

TEST(FlightGearTime, UtcTimeWithANewlineAndNoNul)
{
    char text[32];
    // 31 December 2021, 23:50:07 UTC.
    size_t n = FormatFlightGearTime(1640994607, text, sizeof(text));
    EXPECT_EQ(std::string(text, n), "2021-12-31T23:50:07\n");
}

// --- Route files -------------------------------------------------------------

bool KnownAirports(const char* icao, float* latitude, float* longitude)
{
    // This stands in for the airport lookup the scanner calls. It knows two codes, and for any
    // other it returns false without writing the outputs.
    if (std::strcmp(icao, "EDDH") == 0) {
        *latitude = 53.63f;
        *longitude = 9.99f;
        return true;
    }
    if (std::strcmp(icao, "EDDF") == 0) {
        *latitude = 50.03f;
        *longitude = 8.57f;
        return true;
    }
    return false;
}

std::string Waypoint(const char* ident, const char* lat, const char* lon, const char* altitude)
{
    // Every waypoint has the same n attribute and type navaid. Each child is left out when its
    // argument is null, and lon comes before lat, so the scanner must not rely on their order.
    std::string wp = "    <wp n=\"0\">\n      <type type=\"string\">navaid</type>\n";
    if (ident)
        wp += std::string("      <ident type=\"string\">") + ident + "</ident>\n";
    if (lon)
        wp += std::string("      <lon type=\"double\">") + lon + "</lon>\n";
    if (lat)
        wp += std::string("      <lat type=\"double\">") + lat + "</lat>\n";
    if (altitude)
        wp += std::string("      <altitude-ft type=\"double\">") + altitude + "</altitude-ft>\n";
    return wp + "    </wp>\n";
}

std::string RouteFile(const char* departure, const char* destination, const std::string& waypoints)
{
    // This is a version-2 property list with a departure that has a runway, a destination, and the
    // route in between.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PropertyList>\n  <version type=\"int\">2</version>\n") +
           "  <departure>\n    <airport type=\"string\">" + departure +
           "</airport>\n    <runway type=\"string\">23</runway>\n  </departure>\n" +
           "  <destination>\n    <airport type=\"string\">" + destination + "</airport>\n  </destination>\n" +
           "  <route>\n" + waypoints + "  </route>\n</PropertyList>\n";
}

LinkDrop Scan(const std::string& text, FlightPlanRecord* plan)
{
    // fmemopen takes a non-const buffer even for reading, hence the cast. The scan reads through
    // the stream as it would read a file.
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    EXPECT_NE(f, nullptr);
    LinkDrop result = ScanFlightGearRoute(f, KnownAirports, plan);
    std::fclose(f);
    return result;
}

TEST(FlightGearRouteFile, DepartureWaypointsAndDestination)
{
    FlightPlanRecord plan{};
    std::string wps = Waypoint("HAM", "53.68", "10.20", "3000") + Waypoint("NIE", "52.63", "9.37", "9000") +
                      Waypoint("FFM", "50.05", "8.63", "4000");
    // The departure airport, three navaids and the destination make 5 entries, with the airports'
    // positions taken from KnownAirports.
    ASSERT_EQ(Scan(RouteFile("EDDH", "EDDF", wps), &plan), LinkDrop::None);
    EXPECT_EQ(plan.present, 1);
    ASSERT_EQ(plan.count, 5);
    EXPECT_EQ(plan.simActiveIndex, 0);
    EXPECT_STREQ(plan.waypoints[0].ident, "EDDH");
    // The tests show kind 1 for airports and kind 11 for route waypoints.
    EXPECT_EQ(plan.waypoints[0].kind, 1);
    EXPECT_EQ(plan.waypoints[0].lat, 53.63f);
    EXPECT_STREQ(plan.waypoints[2].ident, "NIE");
    EXPECT_EQ(plan.waypoints[2].kind, 11);
    EXPECT_EQ(plan.waypoints[2].lat, 52.63f);
    EXPECT_EQ(plan.waypoints[2].lon, 9.37f);
    EXPECT_STREQ(plan.waypoints[4].ident, "EDDF");
    EXPECT_EQ(plan.waypoints[4].kind, 1);
    EXPECT_EQ(plan.waypoints[4].lon, 8.57f);
    EXPECT_EQ(plan.cruisingAltitude, 9000.0);  // the highest waypoint
}

TEST(FlightGearRouteFile, UnknownDepartureIsSkipped)
{
    FlightPlanRecord plan{};
    // An airport the lookup does not know is not a drop; the plan is HAM and EDDF.
    ASSERT_EQ(Scan(RouteFile("XXXX", "EDDF", Waypoint("HAM", "53.68", "10.20", "3000")), &plan), LinkDrop::None);
    ASSERT_EQ(plan.count, 2);
    EXPECT_STREQ(plan.waypoints[0].ident, "HAM");
}

TEST(FlightGearRouteFile, WaypointsWithoutAPositionAreLeftOut)
{
    FlightPlanRecord plan{};
    // A missing latitude, a position of exactly 0,0 and a NaN latitude each leave their waypoint
    // out. A missing altitude or a missing ident does not.
    std::string wps = Waypoint("NOLAT", nullptr, "10.2", "1000") + Waypoint("ZERO", "0", "0", "1000") +
                      Waypoint("NANLAT", "nan", "10.2", "1000") + Waypoint("OK", "53.0", "10.0", nullptr) +
                      Waypoint(nullptr, "52.0", "9.0", nullptr);
    ASSERT_EQ(Scan(RouteFile("EDDH", "EDDF", wps), &plan), LinkDrop::None);
    // The four entries are EDDH, OK, the unnamed waypoint and EDDF.
    ASSERT_EQ(plan.count, 4);
    EXPECT_STREQ(plan.waypoints[1].ident, "OK");
    EXPECT_EQ(plan.waypoints[1].altitude, 0.0f);
    EXPECT_STREQ(plan.waypoints[2].ident, "");  // nothing lent by the entries before
}

TEST(FlightGearRouteFile, UnknownDestinationLeavesCountAndPresence)
{
    FlightPlanRecord plan{};
    // The count is preset to 7, so the check below shows a dropped scan leaves it untouched.
    plan.count = 7;
    EXPECT_EQ(Scan(RouteFile("EDDH", "ZZZZ", Waypoint("HAM", "53.68", "10.20", "3000")), &plan),
              LinkDrop::UnknownDestination);
    EXPECT_EQ(plan.count, 7);
    EXPECT_EQ(plan.present, 0);
}

TEST(FlightGearRouteFile, AFileThatEndsInsideTheRouteIsIncomplete)
{
    std::string whole = RouteFile("EDDH", "EDDF", Waypoint("HAM", "53.68", "10.20", "3000"));
    // Cutting before any of these closing tags, including those before the route, makes the file
    // incomplete, and nothing is marked present.
    for (const char* cutAt : {"</route>", "</wp>", "</departure>", "</destination>"}) {
        FlightPlanRecord plan{};
        EXPECT_EQ(Scan(whole.substr(0, whole.find(cutAt)), &plan), LinkDrop::Incomplete) << cutAt;
        EXPECT_EQ(plan.present, 0);
    }
    FlightPlanRecord plan{};
    // An empty file is incomplete too.
    EXPECT_EQ(Scan("", &plan), LinkDrop::Incomplete);
}

TEST(FlightGearRouteFile, IdentsAndLongRoutesAreHeldToTheTable)
{
    std::string wps;
    // There are 400 waypoints, more than the table holds, so the count stops at
    // FlightPlanMaxWaypoints and the last slot still goes to the destination.
    for (int i = 0; i < 400; ++i)
        wps += Waypoint("LONGIDENT", "53.0", "10.0", "1000");
    FlightPlanRecord plan{};
    ASSERT_EQ(Scan(RouteFile("EDDH", "EDDF", wps), &plan), LinkDrop::None);
    EXPECT_EQ(plan.count, FlightPlanMaxWaypoints);
    // The ident is cut to 7 characters.
    EXPECT_STREQ(plan.waypoints[1].ident, "LONGIDE");
    EXPECT_STREQ(plan.waypoints[FlightPlanMaxWaypoints - 1].ident, "EDDF");
}

TEST(FlightGearRouteFile, CruiseBlockSetsTheCruisingAltitude)
{
    std::string text = RouteFile("EDDH", "EDDF", Waypoint("HAM", "53.68", "10.20", "3000"));
    std::string feet = text, level = text;
    // The cruise block goes before the route, once with an altitude in feet and once as a flight
    // level.
    feet.insert(feet.find("  <route>"), "  <cruise>\n    <altitude-ft type=\"int\">11000</altitude-ft>\n  </cruise>\n");
    level.insert(level.find("  <route>"), "  <cruise>\n    <flight-level type=\"int\">85</flight-level>\n  </cruise>\n");
    FlightPlanRecord plan{};
    ASSERT_EQ(Scan(feet, &plan), LinkDrop::None);
    EXPECT_EQ(plan.cruisingAltitude, 11000.0);
    ASSERT_EQ(Scan(level, &plan), LinkDrop::None);
    // A flight level is read as hundreds of feet: 85 becomes 8500.
    EXPECT_EQ(plan.cruisingAltitude, 8500.0);
    // The same plan is reused, and its cruising altitude is set again on each scan, not left over
    // from the last one.
    ASSERT_EQ(Scan(text, &plan), LinkDrop::None);
    EXPECT_EQ(plan.cruisingAltitude, 3000.0);  // without the block, the highest waypoint
    std::string open = text;
    open.insert(open.find("  <route>"), "  <cruise>\n");
    // A cruise block that is never closed makes the file incomplete.
    EXPECT_EQ(Scan(open, &plan), LinkDrop::Incomplete);
}

TEST(FlightGearRouteFile, AirportsListedAgainInTheRouteAreNotRepeated)
{
    // The route repeats both airports at its ends, and the destination is given a slightly
    // different longitude.
    std::string wps = Waypoint("EDDH", "53.63", "9.99", nullptr) + Waypoint("HAM", "53.68", "10.20", nullptr) +
                      Waypoint("EDDF", "50.03", "8.54", nullptr);
    FlightPlanRecord plan{};
    ASSERT_EQ(Scan(RouteFile("EDDH", "EDDF", wps), &plan), LinkDrop::None);
    ASSERT_EQ(plan.count, 3);
    EXPECT_STREQ(plan.waypoints[0].ident, "EDDH");
    EXPECT_EQ(plan.waypoints[0].kind, 1);
    EXPECT_STREQ(plan.waypoints[1].ident, "HAM");
    EXPECT_STREQ(plan.waypoints[2].ident, "EDDF");
    EXPECT_EQ(plan.waypoints[2].kind, 1);
    EXPECT_EQ(plan.waypoints[2].lon, 8.57f);  // the airport's point, not the route's
    // A circuit keeps its start and its end.
    ASSERT_EQ(Scan(RouteFile("EDDH", "EDDH", ""), &plan), LinkDrop::None);
    EXPECT_EQ(plan.count, 2);
}

}  // namespace
