// The pilot log: its header written once, one line per flight in UTC, the
// hours in two decimals, and a log that cannot be opened.
#include "simlink/pilot_log.h"

#include "config/settings.h"
#include "helpers/CSVFileView/csv_fields.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The expected header, byte for byte: eight semicolon-separated column names, with a space before
// "Time In GMT" and before "Hours", ending in one newline.
const char Header[] = "Date;Callsign;Plane;Departure;Destination;Time Out GMT; Time In GMT; Hours\n";

// Each test gets its own empty temporary folder with a WorkingFolder on it, and Log() reads the
// pilot log from that folder, so no run sees a log left by another.
class PilotLogTest : public ::testing::Test {
protected:
    TempFolder folder;
    WorkingFolder in{folder.Path()};

    void SetFlight(int64_t takeOff, int64_t landing)
    {
        // The global record is reset to a value-initialised flight first, so no text or time from
        // an earlier test or step is carried into this one.
        PilotLogRecord = PilotLogFlight{};
        std::strcpy(PilotLogRecord.callsign, "D-EABC");
        std::strcpy(PilotLogRecord.aircraft, "c172p");
        std::strcpy(PilotLogRecord.departure, "EDDH");
        std::strcpy(PilotLogRecord.destination, "EDDF");
        PilotLogRecord.takeOffTime = takeOff;
        PilotLogRecord.landingTime = landing;
    }
    // Returns the whole log file as text; every expectation compares against this full content.
    std::string Log() { return ReadFileText(folder / PilotLogFileName); }
};

TEST_F(PilotLogTest, CreatedWithItsHeaderOnceAndNeverRewritten)
{
    CreatePilotLog();
    EXPECT_EQ(Log(), Header);
    // The file is replaced with text that has no header at all, so the second create must leave
    // any existing file untouched, not just one that already starts with the header.
    WriteFileText(folder / PilotLogFileName, "my own notes\n");
    CreatePilotLog();
    EXPECT_EQ(Log(), "my own notes\n");
}

TEST_F(PilotLogTest, AFlightOverMidnightKeepsItsTakeOffDate)
{
    CreatePilotLog();
    // 31 December 2021 23:50 UTC to 1 January 2022 00:40 UTC.
    SetFlight(1640994600, 1640997600);
    // Take-off 1640994600 is 23:50 on 31.12.2021 and landing is 3000 s later, so the flight is 50
    // minutes, 50 / 60 = 0.833, printed as 0.83, and the date comes from take-off, not landing.
    ASSERT_TRUE(AppendPilotLog());
    EXPECT_EQ(Log(), std::string(Header) + "31.12.2021;D-EABC;c172p;EDDH;EDDF;23:50;00:40;0.83\n");
    // A successful append clears the record's texts, so a later append cannot write this flight
    // again.
    EXPECT_STREQ(PilotLogRecord.callsign, "");
    EXPECT_STREQ(PilotLogRecord.aircraft, "");
    EXPECT_STREQ(PilotLogRecord.departure, "");
    EXPECT_STREQ(PilotLogRecord.destination, "");
}

TEST_F(PilotLogTest, NinetyMinutesAreOneAndAHalfHours)
{
    // 90 * 60 = 5400 s, and 5400 / 3600 = 1.5, which is written with two decimals as 1.50.
    SetFlight(1700000000, 1700000000 + 90 * 60);
    char line[256];
    FormatPilotLogLine(PilotLogRecord, line, sizeof(line));
    // strrchr finds the last separator, so only the hours field and the line end are compared.
    EXPECT_STREQ(std::strrchr(line, ';'), ";1.50\n");
}

TEST_F(PilotLogTest, FlightsAreAppendedBelowEachOther)
{
    CreatePilotLog();
    SetFlight(1700000000, 1700003600);
    ASSERT_TRUE(AppendPilotLog());
    SetFlight(1700010000, 1700013600);
    ASSERT_TRUE(AppendPilotLog());
    std::string log = Log();
    // rfind with position 0 is a starts-with check: the header stays at the top, once.
    EXPECT_EQ(log.rfind(Header, 0), 0u);
    // One header line and two flight lines make three newlines.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3);
}

TEST_F(PilotLogTest, AMissingLogGetsItsHeaderBeforeTheFirstFlight)
{
    SetFlight(1700000000, 1700003600);
    // No CreatePilotLog is called here, so the append itself must write the header into the new
    // file.
    ASSERT_TRUE(AppendPilotLog());
    EXPECT_EQ(Log().rfind(Header, 0), 0u);
}

// The fields of a line as the pilot-log viewer splits them, without its line end.
std::vector<std::string> ViewerFields(std::string line)
{
    // Only one trailing newline is removed; SplitCsvFields then gets the bare line.
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return SplitCsvFields(line);
}

TEST_F(PilotLogTest, SeparatorsQuotesAndLineEndsInTextsKeepTheColumns)
{
    CreatePilotLog();
    SetFlight(1700000000, 1700003600);
    // The texts hold separators, double quotes, a newline and a carriage return, each of which
    // could split or shift a column if written as is.
    std::strcpy(PilotLogRecord.callsign, "D-E;AB\"C");
    std::strcpy(PilotLogRecord.aircraft, "Cessna 172, G1000;\n;;;\r\"x\"");
    std::strcpy(PilotLogRecord.departure, ";;;;;;;;;");
    ASSERT_TRUE(AppendPilotLog());
    std::string log = Log();
    // Two newlines, for the header and one flight, show that the embedded line end did not start a
    // new line in the file.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
    // sizeof includes the terminating NUL, so subtracting one skips exactly the header text.
    std::string line = log.substr(sizeof(Header) - 1);
    std::vector<std::string> fields = ViewerFields(line);
    ASSERT_EQ(fields.size(), 8u) << line;
    EXPECT_EQ(fields[1], "D-E;AB\"C");
    // The newline and the carriage return each come back as one space; the semicolons and quotes
    // come back as written.
    EXPECT_EQ(fields[2], "Cessna 172, G1000; ;;; \"x\"");
    EXPECT_EQ(fields[3], ";;;;;;;;;");
    EXPECT_EQ(fields[4], "EDDF");
    EXPECT_EQ(ViewerFields(Header).size(), 8u);
    // Texts without a separator stand as they always did.
    SetFlight(1700000000, 1700003600);
    char plain[256];
    FormatPilotLogLine(PilotLogRecord, plain, sizeof plain);
    // 1700000000 is 22:13 UTC on 14.11.2023 and the landing one hour later is 23:13, giving 1.00.
    EXPECT_STREQ(plain, "14.11.2023;D-EABC;c172p;EDDH;EDDF;22:13;23:13;1.00\n");
}

TEST_F(PilotLogTest, ALogThatCannotBeOpenedKeepsTheFlightForTheNextLanding)
{
    std::string log = folder / PilotLogFileName;
    // A directory at the log's path makes opening the log for appending fail.
    std::filesystem::create_directory(log);
    SetFlight(1700000000, 1700003600);
    EXPECT_FALSE(AppendPilotLog());
    // Unlike a successful append, a failed one keeps the record's texts.
    EXPECT_STREQ(PilotLogRecord.departure, "EDDH");
    EXPECT_EQ(GetPendingPilotLogFlights(), 1u);
    // The link starts the next flight; the first one waits.
    SetFlight(1700010000, 1700013600);
    std::strcpy(PilotLogRecord.departure, "EDDF");
    std::strcpy(PilotLogRecord.destination, "EDDM");
    EXPECT_FALSE(AppendPilotLog());
    // Each failed append adds its flight to the waiting ones instead of replacing the first.
    EXPECT_EQ(GetPendingPilotLogFlights(), 2u);
    std::filesystem::remove(log);
    SetFlight(1700020000, 1700023600);
    ASSERT_TRUE(AppendPilotLog());
    EXPECT_EQ(GetPendingPilotLogFlights(), 0u);
    std::string text = Log();
    // After the directory is removed, one append writes the header, the two waiting flights and
    // the new one: four newlines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    EXPECT_NE(text.find(";EDDH;EDDF;22:13;23:13;"), std::string::npos) << text;
    EXPECT_NE(text.find(";EDDF;EDDM;"), std::string::npos) << text;
    // The waiting flights are written in the order they landed, before any later flight.
    EXPECT_LT(text.find(";EDDH;EDDF;22:13"), text.find(";EDDF;EDDM;"));  // in the order they landed
}

// A full disk: nothing of the flight stays in the file, the log says so,
// and the flight is written at the next landing.
TEST_F(PilotLogTest, AFullDiskKeepsTheFlightAndSaysSo)
{
    std::string log = folder / PilotLogFileName;
    // Writes to /dev/full fail with no space left, so the log can be opened but nothing can be
    // written into it.
    std::filesystem::create_symlink("/dev/full", log);
    // The message is expected in Tervalingo.log while DebugMode is 1; it is set back to 0 straight
    // after the append so later tests run with it off.
    Settings.DebugMode = 1;
    SetFlight(1700000000, 1700003600);
    EXPECT_FALSE(AppendPilotLog());
    Settings.DebugMode = 0;
    EXPECT_NE(ReadFileText(folder / "Tervalingo.log")
                  .find("Pilotlog.csv could not be written; flights kept for the next landing: 1"),
              std::string::npos);
    EXPECT_STREQ(PilotLogRecord.departure, "EDDH");
    EXPECT_EQ(GetPendingPilotLogFlights(), 1u);
    // Only the link itself is removed; the next append creates a fresh log.
    std::filesystem::remove(log);
    SetFlight(1700010000, 1700013600);
    ASSERT_TRUE(AppendPilotLog());
    EXPECT_EQ(GetPendingPilotLogFlights(), 0u);
    std::string text = Log();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    // The new file starts with the header, with no trace of the failed write.
    EXPECT_EQ(text.rfind(Header, 0), 0u);
}

}  // namespace
