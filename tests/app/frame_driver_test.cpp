// The frame interval across midnight, the 5-second tick, the processor-core
// choice and the one command-line argument.
#include "app/frame_driver.h"
#include "app/processor_core.h"
#include "config/settings.h"
#include "maps/tile_locks.h"
#include "app/winmain.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <thread>

// The result is the first argument minus the second. Across midnight 1 - 86399 is -86398, and one
// day later this gives 2. A start value of 0 makes the first frame count the whole time since
// midnight.
TEST(FrameInterval, IsTheDifferenceOfTheSecondsOfDay)
{
    EXPECT_FLOAT_EQ(FrameInterval(1000.0f, 999.0f), 1.0f);
    EXPECT_FLOAT_EQ(FrameInterval(1000.0f, 1000.0f), 0.0f);
    // Across midnight.
    EXPECT_FLOAT_EQ(FrameInterval(1.0f, 86399.0f), 2.0f);
    // The first frame after a display start counts from 0.
    EXPECT_FLOAT_EQ(FrameInterval(45296.0f, 0.0f), 45296.0f);
    // A clock that jumped back by more than a day gives one second.
    EXPECT_FLOAT_EQ(FrameInterval(0.0f, 90000.0f), 1.0f);
}

// The value always lies within one day, and its fraction is zero.
TEST(FrameInterval, SecondOfDayIsWholeSecondsWithinTheDay)
{
    float now = SecondOfDayUtc();
    EXPECT_GE(now, 0.0f);
    EXPECT_LT(now, 86400.0f);
    EXPECT_FLOAT_EQ(now, static_cast<float>(static_cast<int>(now)));
}

// The tick needs strictly more than five seconds: 105 against 100 is exactly five and does not
// fire, while 106 does.
TEST(SlowTick, FiresAfterMoreThanFiveSeconds)
{
    EXPECT_FALSE(SlowTickDue(105.0f, 100.0f));
    EXPECT_TRUE(SlowTickDue(106.0f, 100.0f));
    EXPECT_FALSE(SlowTickDue(100.0f, 100.0f));
}

TEST(SlowTick, KeepsFiringAcrossMidnight)
{
    // 86398 -> 2: four seconds later, not yet; 86398 -> 4: six seconds.
    EXPECT_FALSE(SlowTickDue(2.0f, 86398.0f));
    EXPECT_TRUE(SlowTickDue(4.0f, 86398.0f));
    // 86000 to 60 spans 460 seconds across midnight, well past five.
    EXPECT_TRUE(SlowTickDue(60.0f, 86000.0f));
}

// Only masks whose bits run without a gap from bit 0 give a core: 0x7FF has 11 bits, so the
// highest core is 10. The value 0, a gap, and 12 or more cores (4095, 0xFFFF) give -1.
TEST(ProcessorCore, HighestCoreOfAContiguousMask)
{
    EXPECT_EQ(HighestCoreOfMask(1), 0);
    EXPECT_EQ(HighestCoreOfMask(0xFF), 7);
    EXPECT_EQ(HighestCoreOfMask(0x7FF), 10);
    EXPECT_EQ(HighestCoreOfMask(0), -1);
    EXPECT_EQ(HighestCoreOfMask(4095), -1);  // 12 cores: left alone
    EXPECT_EQ(HighestCoreOfMask(0xFFFF), -1);
    EXPECT_EQ(HighestCoreOfMask(0b1011), -1);  // a hole
}

// A third argument from 0 up to the second gives that core's bit (2 gives 0x4). A value above the
// second, or a negative one, falls back to the second's bit (7 gives 0x80).
TEST(ProcessorCore, ConfiguredCoreWhenItExistsElseTheHighest)
{
    EXPECT_EQ(AffinityForCore(0xFF, 7, 2), 0x4u);
    EXPECT_EQ(AffinityForCore(0xFF, 7, 7), 0x80u);
    EXPECT_EQ(AffinityForCore(0xFF, 7, 8), 0x80u);
    EXPECT_EQ(AffinityForCore(0xFF, 7, 40), 0x80u);
    EXPECT_EQ(AffinityForCore(0xFF, 7, -3), 0x80u);
    EXPECT_EQ(AffinityForCore(0x1, 0, 0), 0x1u);
}

// A number is taken only when exactly one argument follows the program name. Two arguments, a
// word, no argument or a null argv all give 0.
TEST(CommandLine, OnlyASingleArgumentCounts)
{
    char program[] = "tervalingo", four[] = "4", word[] = "xplane", two[] = "2";
    char* one[] = {program, four, nullptr};
    char* many[] = {program, four, two, nullptr};
    char* text[] = {program, word, nullptr};
    EXPECT_EQ(InstanceArgumentOf(2, one), 4);
    EXPECT_EQ(InstanceArgumentOf(3, many), 0);
    EXPECT_EQ(InstanceArgumentOf(2, text), 0);
    EXPECT_EQ(InstanceArgumentOf(1, one), 0);
    EXPECT_EQ(InstanceArgumentOf(2, nullptr), 0);
}

// A second CreateTileMutexes must keep the mutex already held, or the unlock below would not free
// the one the other thread then takes. Values -1 and 3 lie outside the created mutexes, so locking
// them fails and unlocking 7 does nothing.
TEST(TileLocks, OnlyTheThreeCreatedMutexesCanBeTaken)
{
    CreateTileMutexes();
    EXPECT_TRUE(LockTileMutex(TileMutexFetch));
    CreateTileMutexes();  // keeps the held one: the unlock below frees it
    UnlockTileMutex(TileMutexFetch);
    std::thread other([] {
        EXPECT_TRUE(LockTileMutex(TileMutexFetch));
        UnlockTileMutex(TileMutexFetch);
    });
    other.join();
    EXPECT_TRUE(LockTileMutex(TileMutexHttps));
    UnlockTileMutex(TileMutexHttps);
    EXPECT_FALSE(LockTileMutex(static_cast<TileMutex>(-1)));
    EXPECT_FALSE(LockTileMutex(static_cast<TileMutex>(3)));
    UnlockTileMutex(static_cast<TileMutex>(7));
}

// Messages reach the log only while DebugMode is on. Code -1 logs the bare text; code 13 writes a
// "PNG Format" line before the text.
TEST(ImageLibraryMessages, GoToTheLogWithTheFormatName)
{
    TempFolder folder;
    WorkingFolder here(folder.Path());
    Settings.DebugMode = true;
    OnImageLibraryMessage(-1, "plain message");
    OnImageLibraryMessage(13, "bad chunk");  // PNG
    std::string long_text(3000, 'm');
    OnImageLibraryMessage(-1, long_text.c_str());
    Settings.DebugMode = false;
    std::string log = ReadFileText(folder / "Tervalingo.log");
    EXPECT_NE(log.find(" plain message\n"), std::string::npos);
    EXPECT_NE(log.find(" PNG Format\nbad chunk\n"), std::string::npos) << log;
    // Cut to the 1024-character buffer.
    EXPECT_EQ(log.find(std::string(1024, 'm')), std::string::npos);
    EXPECT_NE(log.find(std::string(1000, 'm')), std::string::npos);
}
