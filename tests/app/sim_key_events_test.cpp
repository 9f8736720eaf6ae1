// The simulator key events read once from the keyboard mapping section.
#include "app/sim_key_events.h"

#include "platform/profile.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Counts calls of the profile's before-rename hook; it is a global so that the captureless lambda
// can reach it.
int Renames = 0;
}  // namespace

// A key naming another event takes that event's number, a numeric value is kept as written, an
// unreadable value gives 0, and keys absent from the section are written back under their own
// names.
TEST(SimKeyEvents, MissingKeysAreWrittenBackNamesAndNumbersAreTaken)
{
    TempFolder folder;
    std::string ini = folder / "Plovik.ini";
    ASSERT_TRUE(WriteFileText(ini, "[Plovik G500 Keyboard Mapping]\n"
                                   "KEY_GPS_CLEAR_BUTTON=KEY_GPS_MENU_BUTTON\n"
                                   "KEY_GPS_POWER_BUTTON=12345\n"
                                   "KEY_GPS_OBS_BUTTON=nonsense\n"));
    ReadSimKeyEvents(ini.c_str());
    EXPECT_STREQ(SimKeyEventMap[0].name, "KEY_GPS_CLEAR_BUTTON");
    EXPECT_EQ(SimKeyEventMap[0].currentNumber, 66618);
    EXPECT_EQ(SimKeyEventMap[1].currentNumber, 12345);
    // The unreadable value "nonsense" leaves the event's number at 0.
    EXPECT_EQ(SimKeyEventMap[3].currentNumber, 0);
    EXPECT_EQ(SimKeyEventMap[2].currentNumber, 66604);
    EXPECT_EQ(SimKeyEventMap[30].defaultNumber, 66608);
    char value[64];
    GetPrivateProfileStringA("Plovik G500 Keyboard Mapping", "KEY_G1000_PFD_SOFTKEY7", "", value, sizeof(value),
                             ini.c_str());
    EXPECT_STREQ(value, "KEY_G1000_PFD_SOFTKEY7");

    // A second call reads nothing again.
    ASSERT_TRUE(WriteFileText(ini, "[Plovik G500 Keyboard Mapping]\nKEY_GPS_POWER_BUTTON=1\n"));
    // The events are read only once, so the changed file leaves the earlier 12345 in place.
    ReadSimKeyEvents(ini.c_str());
    EXPECT_EQ(SimKeyEventMap[1].currentNumber, 12345);
}

TEST(SimKeyEvents, TheMissingKeysReachTheFileInOneWrite)
{
    TempFolder folder;
    std::string ini = folder / "Plovik.ini";
    ASSERT_TRUE(WriteFileText(ini, "[Plovik G500 Keyboard Mapping]\nKEY_GPS_POWER_BUTTON=12345\n"));
    // Resetting lets this test read the file again; it is reset once more afterwards so the
    // read-once state does not leak.
    ResetSimKeyEvents();
    Renames = 0;
    SetProfileBeforeRenameHook([](const char*) { Renames++; });
    ReadSimKeyEvents(ini.c_str());
    SetProfileBeforeRenameHook(nullptr);
    ResetSimKeyEvents();
    // One rename means that all the missing keys were written back in a single replacement of the
    // file.
    EXPECT_EQ(Renames, 1);
    EXPECT_EQ(SimKeyEventMap[1].currentNumber, 12345);
    std::string text = ReadFileText(ini);
    EXPECT_NE(text.find("KEY_GPS_CLEAR_BUTTON=KEY_GPS_CLEAR_BUTTON\n"), std::string::npos);
    EXPECT_NE(text.find("KEY_GPS_MSG_BUTTON_UP=KEY_GPS_MSG_BUTTON_UP\n"), std::string::npos);
}
