// Lines and code page 1252 texts.
#include "config/text_lines.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>

bool ReadTextLine(FILE* f, std::string* line)
{
    // The line is cleared first, so it comes back empty at the end of the file. any records
    // whether fgetc gave a byte at all: a blank line "\n" still returns true, while a file already
    // at its end returns false.
    line->clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line->push_back(static_cast<char>(c));
    }
    // A single '\r' is dropped, and only after the loop, so "ab\r\n" gives "ab" while a '\r'
    // inside a line stays.
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return any;
}

void StripLineEnd(char* line)
{
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n')
        line[--length] = '\0';
    if (length > 0 && line[length - 1] == '\r')
        line[--length] = '\0';
}

void UnderscoresToBlanks(char* text)
{
    for (; *text; ++text)
        if (*text == '_')
            *text = ' ';
}

void BlanksToUnderscores(char* text)
{
    for (; *text; ++text)
        if (*text == ' ' || *text == '\t')
            *text = '_';
}

void CopyText(char* out, size_t size, const char* text)
{
    if (size == 0)
        return;
    // strnlen stops at size - 1, so text need not be terminated within that reach. With size 10,
    // "abcdefghijkl" copies nine bytes and out[9] ends it.
    size_t n = text ? strnlen(text, size - 1) : 0;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

bool FormatText(char* out, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(out, size, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, so a result of size - 1 characters fits and one of
    // size characters does not. A negative return also counts as not fitting.
    bool fits = n >= 0 && static_cast<size_t>(n) < size;
    if (!fits && size > 0)
        out[0] = '\0';
    return fits;
}

std::string_view TakeWord(std::string_view* rest)
{
    size_t start = rest->find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        *rest = {};
        return {};
    }
    size_t end = rest->find_first_of(" \t", start);
    if (end == std::string_view::npos)
        end = rest->size();
    std::string_view word = rest->substr(start, end - start);
    // Only up to the word's end is removed, so rest starts at the blank after the word and the
    // next call skips it.
    rest->remove_prefix(end);
    return word;
}

template <class T>
static bool ParseWhole(std::string_view word, T* out)
{
    // from_chars takes no '+', so one is dropped first. A lone "+" then fails the empty test.
    if (!word.empty() && word.front() == '+')
        word.remove_prefix(1);
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), *out);
    // The parse must reach the word's end, so "12" passes and "12x" fails.
    return !word.empty() && error == std::errc() && end == word.data() + word.size();
}

// Words such as "inf" or "nan" scan as doubles but are refused here.
bool ParseNumber(std::string_view word, double* out) { return ParseWhole(word, out) && std::isfinite(*out); }
bool ParseNumber(std::string_view word, int* out) { return ParseWhole(word, out); }
