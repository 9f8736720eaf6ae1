// The news check: the day stamp in the settings limits it to one request a
// day, the item number to one showing per item.
#include "app/news_check.h"

#include "app/helper_dialogs.h"
#include "app/main_window.h"
#include "app/program_root.h"
#include "config/settings.h"
#include "maps/http_download.h"
#include "maps/tile_sources.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/ini_sections.h"
#include "platform/profile.h"
#include "platform/threads.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Days in the months before each month of a year without a leap day, so January adds 0 and March
// adds 59.
constexpr int DaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 303, 333};

// The key as a number; "None" (missing) and text that is no number give fallback.
long ReadNumberKey(const char* key, DWORD size, long fallback)
{
    char text[512];
    // The read size is capped at the buffer's 512 bytes, whatever size the caller passes; "None"
    // as the default marks a missing key.
    GetPrivateProfileStringA(MainSection, key, "None", text, size < sizeof text ? size : sizeof text, IniFilePath);
    if (std::strcmp(text, "None") == 0)
        return fallback;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // An end pointer still at the start means no digits were read; text such as "12x" still reads
    // as 12.
    return end == text ? fallback : value;
}

void WriteNumberKey(const char* key, long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    WritePrivateProfileStringA(MainSection, key, text, IniFilePath);
}

}  // namespace

// Year times 1000 plus the day of the year counted without leap days: 15 March 2024 gives 2024000
// + 59 + 15 = 2024074. The day part stays below 1000, so a later date gives a larger stamp; a
// month outside 1 to 12 counts as January.
long NewsDayStamp(const SYSTEMTIME& date)
{
    int month = date.wMonth >= 1 && date.wMonth <= 12 ? date.wMonth : 1;
    return static_cast<long>(date.wYear) * 1000 + DaysBeforeMonth[month - 1] + date.wDay;
}

void ProgramVersionWord(char* out, size_t size)
{
    int parts[4] = {0, 0, 0, 0};
    std::sscanf(VersionText, "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]);
    std::snprintf(out, size, "V%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
}

void CheckForNews()
{
    SYSTEMTIME now;
    // GetSystemTime gives UTC, so the day changes at UTC midnight, not local midnight.
    GetSystemTime(&now);
    CheckForNewsOn(NewsDayStamp(now));
}

void CheckForNewsOn(long today)
{
    long stored = ReadNumberKey("NewsCheck", 511, 0);
    // A clock set back leaves today at or below the stored stamp, and the check is skipped until
    // that day has passed.
    if (today <= stored)
        return;
    // The stamp is stored before the news is fetched, so a failed request is not repeated the same
    // day.
    WriteNumberKey("NewsCheck", today);
    ShowNews();
}

void ShowNews(int)
{
    // -1 when the key is missing, so any item number of 0 or more counts as new.
    long last = ReadNumberKey("NewsVersion", 28, -1);
    int placement[11];
    GetMainWindowPlacement(placement);
    char path[128];
    std::snprintf(path, sizeof path, "/NewsHandler.php?language=%s", Settings.Language);
    static char body[8192];
    body[0] = '\0';
    // A failed request, an empty answer or one containing "No news" only rewrites the stored
    // number unchanged.
    if (HttpGet(GetMakerServerHost(), path, body, sizeof body) != 0 || !body[0] || std::strstr(body, "No news")) {
        WriteNumberKey("NewsVersion", last);
        return;
    }
    long number = 0;
    char version[64] = "";
    if (std::sscanf(body, "%ld %63s", &number, version) < 1 || number <= last) {
        WriteNumberKey("NewsVersion", last);
        return;
    }
    // Recorded even when the version test below keeps the item hidden, so the same item is not
    // considered again.
    last = number;
    char numberText[32];
    std::snprintf(numberText, sizeof numberText, "%ld", number);
    const char* found = std::strstr(body, numberText);
    if (char* blank = std::strchr(version, '_'))
        *blank = ' ';
    char programVersion[64];
    ProgramVersionWord(programVersion, sizeof programVersion);
    // Compared as text, character by character, against the running program's own "V" word; only a
    // word that sorts after it shows the item.
    if (std::strcmp(version, programVersion) > 0) {
        // The text follows the number and one separating character.
        const char* text = body;
        if (found) {
            text = found + std::strlen(numberText);
            if (*text)
                text++;
        }
        if (ReplaceFileByPrinting("newstext.txt", [text](FILE* f) { return std::fputs(text, f) >= 0; })) {
            char parameters[64];
            // The helper gets two numbers: the midpoint of elements 7 and 9 and the midpoint of
            // elements 8 and 10 of the window placement.
            std::snprintf(parameters, sizeof parameters, "%d %d", (placement[7] + placement[9]) / 2,
                          (placement[8] + placement[10]) / 2);
            char program[600];
            std::snprintf(program, sizeof program, "%s/Pelmo.exe", SystemFolder);
            RunHelperProgram(program, parameters);
        } else {
            WriteLog("newstext.txt could not be written");
        }
    }
    WriteNumberKey("NewsVersion", last);
}
