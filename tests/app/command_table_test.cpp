// Buttons from the simulator links: assignment by name, debounce, TopMost,
// the pending-command slot, the exchange with the joystick set-up helper and
// the shared memory that shows it the pressed buttons.
#include "app/command_table.h"

#include "config/settings.h"
#include "app/softkey_menu.h"
#include "platform/profile.h"
#include "platform/sync.h"
#include "platform/threads.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each test gets a fresh temporary folder whose Plovik.ini holds the [MSFS] assignments below. The
// assignments are loaded, TopMost is on and the pending-command slot is empty, so no test sees
// another's state.
class CommandTableTest : public ::testing::Test {
protected:
    TempFolder folder;

    void SetUp() override
    {
        // The section sets up the cases the tests rely on: button 4 on both MAP and TRK, NAV with
        // -1, SAT on 7, PANEL with a value that is no number, and CONFIG on 12.
        ASSERT_TRUE(WriteFileText(folder / "Plovik.ini",
                                  "[MSFS]\nMAP=4\nNAV=-1\nTRK=4\nSAT=7\nZOOM=3\nPANEL=abc\nCONFIG=12\n"));
        // The load runs inside the temporary folder so that it reads the file written just above.
        WorkingFolder in(folder.Path());
        LoadButtonAssignments("MSFS");
        // TopMost must be 1 for a press to park a command; with 0 only the last button is
        // recorded.
        Settings.TopMost = 1;
        // Empties the slot so that a command parked by an earlier test cannot satisfy this one's
        // checks.
        ClearPendingCommand();
    }
    // Steps past the debounce window so the next report counts.
    static void Quiet() { AdvanceProgramClock(350); }
};

// The slot holds the command's row in the table, not the button: button 12 belongs to CONFIG,
// which is row 7. The command stays parked until it is cleared.
TEST_F(CommandTableTest, AssignedButtonBecomesThePendingCommand)
{
    int command = -1;
    EXPECT_FALSE(GetPendingCommand(&command));
    OnSimButton(12);
    ASSERT_TRUE(GetPendingCommand(&command));
    EXPECT_EQ(command, 7);  // "CONFIG"
    EXPECT_EQ(GetLastButton(), 12);
    ClearPendingCommand();
    EXPECT_FALSE(GetPendingCommand(&command));
}

// MAP and TRK both use button 4. The lookup takes the lower row, so MAP at row 0 wins.
TEST_F(CommandTableTest, ButtonOnTwoCommandsRunsTheFirstRow)
{
    OnSimButton(4);
    int command = -1;
    ASSERT_TRUE(GetPendingCommand(&command));
    EXPECT_EQ(command, 0);  // "MAP" before "TRK"
}

// The second press comes at the same program clock, so it falls inside the debounce window and is
// dropped. After Quiet moves the clock 350 ms on, the same button counts again.
TEST_F(CommandTableTest, QuickRepeatRunsOnce)
{
    int command = -1;
    OnSimButton(12);
    ASSERT_TRUE(GetPendingCommand(&command));
    ClearPendingCommand();
    OnSimButton(12);  // well inside 0.3 s
    EXPECT_FALSE(GetPendingCommand(&command));
    Quiet();
    OnSimButton(12);
    EXPECT_TRUE(GetPendingCommand(&command));
}

// The press is still stored as the last button, so GetLastButton works without TopMost; only the
// command is withheld.
TEST_F(CommandTableTest, WithoutTopMostOnlyTheButtonIsRecorded)
{
    Settings.TopMost = 0;
    OnSimButton(12);
    int command = -1;
    EXPECT_FALSE(GetPendingCommand(&command));
    EXPECT_EQ(GetLastButton(), 12);
}

// A press of -1 matches NAV's stored -1 yet runs nothing, so -1 means unassigned. Button 99
// matches no row. Button 0 matches PANEL, row 8, whose "abc" was read as 0. Each Quiet keeps
// debounce from hiding the next result.
TEST_F(CommandTableTest, UnassignedAndNegativeValuesRunNothing)
{
    int command = -1;
    OnSimButton(-1);  // "NAV=-1" is no assignment
    EXPECT_FALSE(GetPendingCommand(&command));
    Quiet();
    OnSimButton(99);
    EXPECT_FALSE(GetPendingCommand(&command));
    Quiet();
    OnSimButton(0);  // "PANEL=abc" reads as 0: atoi's reading
    ASSERT_TRUE(GetPendingCommand(&command));
    EXPECT_EQ(command, 8);
}

// SetCommandName(0, ...) renames the row at MapTypeCommandFirst, and buttons are matched through
// that row's name. Under "HYBRID", button 7 runs nothing; once "SAT" is back, it runs that row
// again.
TEST_F(CommandTableTest, RenamedMapTypeRowNoLongerMatches)
{
    EXPECT_STREQ(GetCommandName(MapTypeCommandFirst), "SAT");
    SetCommandName(0, "HYBRID");
    EXPECT_STREQ(GetCommandName(MapTypeCommandFirst), "HYBRID");
    OnSimButton(7);
    int command = -1;
    EXPECT_FALSE(GetPendingCommand(&command));
    SetCommandName(0, "SAT");
    Quiet();
    OnSimButton(7);
    ASSERT_TRUE(GetPendingCommand(&command));
    EXPECT_EQ(command, MapTypeCommandFirst);
}

// A stored name is cut to 12 characters. Index 21 lands one past the last row, 116 (BROWSER), so
// the write is ignored. Row numbers outside the table read as an empty name.
TEST_F(CommandTableTest, NamesAreBoundedAndRowsOutsideIgnored)
{
    SetCommandName(0, "A-NAME-FAR-TOO-LONG");
    EXPECT_EQ(std::strlen(GetCommandName(MapTypeCommandFirst)), 12u);
    SetCommandName(21, "X");  // row 117 does not exist
    EXPECT_STREQ(GetCommandName(CommandCount), "");
    EXPECT_STREQ(GetCommandName(-1), "");
    EXPECT_STREQ(GetCommandName(116), "BROWSER");
}

// A second LoadButtonAssignments with CONFIG moved to 5 takes no effect: button 12 still runs row
// 7, so only the first load counts.
TEST_F(CommandTableTest, AssignmentsAreLoadedOnce)
{
    ASSERT_TRUE(WriteFileText(folder / "Plovik.ini", "[MSFS]\nCONFIG=5\n"));
    WorkingFolder in(folder.Path());
    LoadButtonAssignments("MSFS");
    OnSimButton(12);
    int command = -1;
    ASSERT_TRUE(GetPendingCommand(&command));
    EXPECT_EQ(command, 7);
}

// Running the parked command empties the slot; CONFIG's effect shows as the softkey level becoming
// MenuOptions.
TEST_F(CommandTableTest, ExecutedCommandEmptiesTheSlot)
{
    OnSimButton(12);  // "CONFIG": level 0, key 7
    int command = -1;
    ASSERT_TRUE(GetPendingCommand(&command));
    ExecuteCommand(static_cast<uint32_t>(command));
    EXPECT_FALSE(GetPendingCommand(&command));
    EXPECT_EQ(Settings.Softkeylevel, MenuOptions);
}

// GetPendingCommand does not take the command out of the slot. The MAP press overwrites CONFIG
// there, and running CONFIG then leaves MAP parked, so ExecuteCommand only empties a slot that
// still holds the command it runs.
TEST_F(CommandTableTest, ACommandParkedWhileAnotherRunsIsKept)
{
    OnSimButton(12);
    int command = -1;
    ASSERT_TRUE(GetPendingCommand(&command));
    Quiet();
    OnSimButton(4);  // arrives while CONFIG would run
    ExecuteCommand(static_cast<uint32_t>(command));
    int next = -1;
    ASSERT_TRUE(GetPendingCommand(&next));
    EXPECT_EQ(next, 0);
}

// Commands on level 7, and on level 5 with page 4, keep the sublevel at 4; a level-5 command on
// page 0 sets it to 0. FIX_KEYS also switches DynamicSoftkeys on.
TEST_F(CommandTableTest, AirportToolsCommandKeepsTheSublevel)
{
    Settings.Softkeylevel = MenuOptions;
    Settings.Softkeysublevel = 4;
    ExecuteCommand(static_cast<uint32_t>(FindCommandByName("FIX_KEYS")));  // level 7
    EXPECT_EQ(Settings.Softkeysublevel, 4);
    EXPECT_EQ(Settings.DynamicSoftkeys, 1);
    ExecuteCommand(static_cast<uint32_t>(FindCommandByName("TEMP")));  // level 5, page 4
    EXPECT_EQ(Settings.Softkeysublevel, 4);
    ExecuteCommand(static_cast<uint32_t>(FindCommandByName("HDG_TRUE")));  // level 5, page 0
    EXPECT_EQ(Settings.Softkeysublevel, 0);
}

// ExecuteCommand takes an unsigned index, so CommandCount and 0xFFFFFFFF are both past the end and
// change no setting. Row lookup gives nullptr and name lookup gives -1 for anything outside the
// table.
TEST_F(CommandTableTest, IndexOutsideTheTableRunsNothing)
{
    Settings.Softkeylevel = 3;
    ExecuteCommand(CommandCount);
    ExecuteCommand(0xFFFFFFFFu);
    EXPECT_EQ(Settings.Softkeylevel, 3);
    EXPECT_EQ(GetCommandRow(CommandCount), nullptr);
    EXPECT_EQ(FindCommandByName("NO_SUCH"), -1);
}

// The joystick set-up helper's side of the exchange.
class ButtonAssignmentTest : public CommandTableTest {
protected:
    // Gives the whole text of Joystick.ini, which is what the helper reads and answers in.
    std::string Joystick() { return ReadFileText(folder / "Joystick.ini"); }
    // Reads one key of [JoyStickButtons]; a missing key reads as the empty string, not as -1.
    std::string JoystickValue(const char* key)
    {
        WorkingFolder in(folder.Path());
        char value[64];
        GetPrivateProfileStringA("JoyStickButtons", key, "", value, sizeof(value), ".\\Joystick.ini");
        return value;
    }
    // Reads one key of the simulator's [MSFS] section in Plovik.ini, where the assignments are
    // kept.
    std::string SettingsValue(const char* key)
    {
        WorkingFolder in(folder.Path());
        char value[64];
        GetPrivateProfileStringA("MSFS", key, "", value, sizeof(value), ".\\Plovik.ini");
        return value;
    }
    // Every command's button as the list has it.
    std::vector<int32_t> AllButtons()
    {
        // Indexed by row, so two snapshots compare equal only if every command kept its button.
        std::vector<int32_t> buttons;
        for (int i = 0; i < CommandCount; ++i)
            buttons.push_back(GetAssignedButton(i));
        return buttons;
    }
};

// Export writes only assigned commands into Joystick.ini, so NAV is absent there. Import writes
// every command back into [MSFS], using -1 for unassigned ones. Two round trips leave every
// assignment as it was.
TEST_F(ButtonAssignmentTest, ExportThenImportKeepsEveryAssignment)
{
    std::vector<int32_t> before = AllButtons();
    WorkingFolder in(folder.Path());
    ExportButtonAssignments("MSFS", nullptr);
    EXPECT_EQ(JoystickValue("MAP"), "4");
    EXPECT_EQ(JoystickValue("CONFIG"), "12");
    EXPECT_EQ(JoystickValue("NAV"), "");  // never assigned, not exported
    EXPECT_EQ(ReadFileText(folder / "Joystick.txt"), "0 0\n");
    ImportButtonAssignments("MSFS");
    EXPECT_EQ(AllButtons(), before);
    // The import wrote every command into the simulator's section.
    EXPECT_EQ(SettingsValue("CONFIG"), "12");
    EXPECT_EQ(SettingsValue("NAV"), "-1");
    // And once more: the second round trip changes nothing either.
    ExportButtonAssignments("MSFS", nullptr);
    ImportButtonAssignments("MSFS");
    EXPECT_EQ(AllButtons(), before);
}

// The helper's answer is taken key by key: MAP=-1 removes MAP's button, CONFIG moves to 3 and ROSE
// gets 9. The new values also reach Plovik.ini and take effect at once for presses.
TEST_F(ButtonAssignmentTest, HelperAnswerReassignsButtons)
{
    ASSERT_TRUE(WriteFileText(folder / "Joystick.ini", "[JoyStickButtons]\nMAP=-1\nCONFIG=3\nROSE=9\n"));
    WorkingFolder in(folder.Path());
    ImportButtonAssignments("MSFS");
    EXPECT_EQ(GetAssignedButton(0), -1);
    EXPECT_EQ(GetAssignedButton(FindCommandByName("CONFIG")), 3);
    EXPECT_EQ(GetAssignedButton(FindCommandByName("ROSE")), 9);
    EXPECT_EQ(SettingsValue("MAP"), "-1");
    OnSimButton(9);
    int command = -1;
    ASSERT_TRUE(GetPendingCommand(&command));
    EXPECT_EQ(command, FindCommandByName("ROSE"));
}

// Values too large for an int, values with no number and negative values all assign -1 and are
// written as -1. "12x" assigns its leading 12 but is kept as written in the ini. An unknown name
// is skipped, and with DebugMode each of these cases is logged.
TEST_F(ButtonAssignmentTest, AnAnswerThatIsNoButtonAssignsNoneAndIsLogged)
{
    ASSERT_TRUE(WriteFileText(folder / "Joystick.ini",
                              "[JoyStickButtons]\nMAP=99999999999999\nCONFIG=abc\nTRK=-7\nWARP_DRIVE=5\n"
                              "SAT=12x\nROSE=2\n"));
    Settings.DebugMode = true;
    WorkingFolder in(folder.Path());
    ImportButtonAssignments("MSFS");
    EXPECT_EQ(GetAssignedButton(0), -1);                              // beyond an int
    EXPECT_EQ(GetAssignedButton(FindCommandByName("CONFIG")), -1);   // no number
    EXPECT_EQ(GetAssignedButton(FindCommandByName("TRK")), -1);      // negative
    EXPECT_EQ(GetAssignedButton(MapTypeCommandFirst), 12);           // the leading number
    EXPECT_EQ(GetAssignedButton(FindCommandByName("ROSE")), 2);
    EXPECT_EQ(SettingsValue("MAP"), "-1");
    EXPECT_EQ(SettingsValue("CONFIG"), "-1");
    EXPECT_EQ(SettingsValue("TRK"), "-1");
    EXPECT_EQ(SettingsValue("SAT"), "12x");
    // The clock is moved on first, so debounce cannot swallow the press checked below.
    Quiet();
    OnSimButton(12);  // CONFIG's old button now runs SAT
    int command = -1;
    ASSERT_TRUE(GetPendingCommand(&command));
    EXPECT_EQ(command, MapTypeCommandFirst);
    std::string log = ReadFileText(folder / "Tervalingo.log");
    EXPECT_NE(log.find("MAP=99999999999999 is no button"), std::string::npos) << log;
    EXPECT_NE(log.find("CONFIG=abc is no button"), std::string::npos);
    EXPECT_NE(log.find("skipped unknown command WARP_DRIVE"), std::string::npos);
    Settings.DebugMode = false;
}

// The explicit length of 25 keeps the embedded NULs in the string. Neither an unreadable file nor
// a missing one changes any assignment.
TEST_F(ButtonAssignmentTest, BinaryOrMissingAnswerChangesNothing)
{
    std::vector<int32_t> before = AllButtons();
    std::string binary("\x7f" "ELF\x02\x01\x01\0\0\0[Joy\xff\xfe=\x01\n\0MAP=1", 25);
    ASSERT_TRUE(WriteFileText(folder / "Joystick.ini", binary));
    WorkingFolder in(folder.Path());
    ImportButtonAssignments("MSFS");
    EXPECT_EQ(AllButtons(), before);
    std::remove((folder / "Joystick.ini").c_str());
    ImportButtonAssignments("MSFS");
    EXPECT_EQ(AllButtons(), before);
    EXPECT_EQ(SettingsValue("NAV"), "-1");  // from the ini written in SetUp
}

// Reads the helper's view of the shared block; "" while it does not exist.
static std::string SharedBlock()
{
    // The block exists only while the publisher thread holds it, so a failed open means nothing is
    // published.
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "TVLFileMappingObject");
    if (!mapping)
        return "";
    const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 256));
    // strnlen keeps the read inside the 256 mapped bytes even when the block holds no NUL.
    std::string text = view ? std::string(view, strnlen(view, 256)) : "";
    if (view)
        UnmapViewOfFile(view);
    CloseHandle(mapping);
    return text;
}

// Polls every 5 ms, so the default of 3000 ms makes 600 tries. A final check after the loop counts
// a condition that becomes true on the last sleep.
template <class Condition>
static bool WaitFor(Condition condition, int milliseconds = 3000)
{
    // With fewer than 5 ms the loop does not run at all and only the final check decides.
    for (int i = 0; i < milliseconds / 5; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// In assignment mode the publisher shows "0", then the pressed button's number, then "0" again,
// and the press parks no command. After EndButtonAssignmentMode the thread ends, its block goes
// with it, and presses run commands again.
TEST_F(ButtonAssignmentTest, HelperSeesEachPressedButtonForAMomentUntilItEnds)
{
    BeginButtonAssignmentMode();
    _beginthread(ButtonSharedMemoryThread, 0, nullptr);
    // Waits for the first "0" so the press below cannot come before the thread publishes.
    ASSERT_TRUE(WaitFor([] { return SharedBlock() == "0"; }));
    Quiet();
    OnSimButton(12);
    // Published, never run.
    int command = -1;
    EXPECT_FALSE(GetPendingCommand(&command));
    ASSERT_TRUE(WaitFor([] { return SharedBlock() == "12"; }));
    EXPECT_TRUE(WaitFor([] { return SharedBlock() == "0"; }));
    EndButtonAssignmentMode();
    EXPECT_TRUE(WaitFor([] { return !IsButtonPublisherRunning(); }));
    EXPECT_EQ(SharedBlock(), "");  // the block is gone with the thread
    Quiet();
    OnSimButton(12);
    EXPECT_TRUE(GetPendingCommand(&command));

    // The helper ending before the thread starts ends assignment mode. Kept in
    // this test: the block's name is fixed, so no other test process may
    // publish while this one reads it.
    BeginButtonAssignmentMode();
    EndButtonAssignmentMode();  // the helper was quicker than the thread
    // Run on a std::thread and joined, so the checks below come after the thread has returned.
    std::thread late(ButtonSharedMemoryThread, nullptr);
    late.join();
    EXPECT_FALSE(IsButtonAssignmentMode());
    EXPECT_FALSE(IsButtonPublisherRunning());
}

// In assignment mode ExecuteCommand leaves the softkey level alone; after the mode ends, the same
// command changes it.
TEST_F(ButtonAssignmentTest, CommandsDoNotRunDuringAssignment)
{
    BeginButtonAssignmentMode();
    Settings.Softkeylevel = 0;
    ExecuteCommand(7);  // CONFIG
    EXPECT_EQ(Settings.Softkeylevel, 0);
    EndButtonAssignmentMode();
    ExecuteCommand(7);
    EXPECT_EQ(Settings.Softkeylevel, MenuOptions);
}

TEST_F(ButtonAssignmentTest, AssignmentNeedsAConnectedSimulator)
{
    WorkingFolder in(folder.Path());
    RunButtonAssignment();  // no link runs: only the notice
    EXPECT_FALSE(IsButtonAssignmentMode());
    EXPECT_EQ(Joystick(), "");
}

}  // namespace
