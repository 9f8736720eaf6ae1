// The exchange files of the helper programs and their code page texts.
#include "helpers/helper_exchange.h"

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/modal_box.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Reads and parses the small text files exchanged with helper programs, and writes replies back.
// ReadExchangeLines splits a file into lines and drops carriage returns. LineNumbers pulls
// integers out of one line. ReadExchangeNumbers combines them: the first line gives a screen point
// on which to centre the dialog, and the second line gives the numbers the caller asked for.
// WriteReply replaces a file's whole contents with the reply text.
bool ReadExchangeLines(const std::string& path, std::vector<std::string>* lines, size_t limit)
{
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return false;
    lines->clear();
    std::string line;
    int c;
    while (lines->size() < limit && (c = std::fgetc(f)) != EOF) {
        if (c == '\n') {
            lines->push_back(line);
            line.clear();
        } else if (c != '\r' && line.size() < 4096) {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty() && lines->size() < limit)
        lines->push_back(line);
    std::fclose(f);
    return true;
}

// Reads up to max integers, separated by blanks, tabs or '|'; strtol also skips leading blanks.
// For example, "12|34 56" gives 12, 34, 56. Parsing stops at the first token that is followed by
// any other character: "12x 5" gives nothing.
std::vector<long> LineNumbers(const std::string& line, size_t max)
{
    std::vector<long> numbers;
    const char* p = line.c_str();
    while (numbers.size() < max) {
        char* end = nullptr;
        errno = 0;
        long value = std::strtol(p, &end, 10);
        if (end == p || errno == ERANGE || (*end && *end != ' ' && *end != '\t' && *end != '|'))
            break;
        numbers.push_back(value);
        p = *end == '|' ? end + 1 : end;
    }
    return numbers;
}

// Succeeds only when both lines are there and the second yields exactly count numbers, because
// LineNumbers never returns more than count.
bool ReadExchangeNumbers(const std::string& path, size_t count, std::vector<long>* numbers)
{
    std::vector<std::string> lines;
    if (!ReadExchangeLines(path, &lines) || lines.size() < 2)
        return false;
    // Line 1 is the map window's centre: the dialog opens there.
    std::vector<long> centre = LineNumbers(lines[0], 2);
    // Coordinates are limited to ±100000 so that they fit the int casts; a missing or odd centre
    // line leaves the dialog position unchanged.
    if (centre.size() == 2 && centre[0] > -100000 && centre[0] < 100000 && centre[1] > -100000 && centre[1] < 100000)
        SetDialogOwnerCentre(static_cast<int>(centre[0]), static_cast<int>(centre[1]));
    *numbers = LineNumbers(lines[1], count);
    return numbers->size() >= count;
}

bool WriteReply(const std::string& path, const std::string& text)
{
    return ReplaceFileContents(path.c_str(), text.data(), text.size());
}
