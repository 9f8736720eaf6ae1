// Checks the shipped language files against every use of their texts: each
// text exists, carries exactly the conversions its caller passes and fits
// where it is shown; both languages keep the same numbering.
#include "config/language.h"
#include "tests/app/language_uses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using language_uses::Uses;

namespace {

// Indexed by the integer value of a LanguageSection, so its order must follow AllSections;
// Describe and the numbering test use it to name a section in failure messages.
const char* const SectionNames[] = {"Tooltip", "General", "Note", "Warning", "Error", "Edit"};
// The numbering test walks these six sections, and their count also sizes its english array.
constexpr LanguageSection AllSections[] = {LanguageSection::Tooltip, LanguageSection::General,
                                           LanguageSection::Note,    LanguageSection::Warning,
                                           LanguageSection::Error,   LanguageSection::Edit};

// Builds a failure label: a use in Error with number 9 gives "[Error] 9 (" followed by its where
// text and ")".
std::string Describe(const LanguageUse& use)
{
    return std::string("[") + SectionNames[static_cast<int>(use.section)] + "] " + std::to_string(use.number) +
           " (" + use.where + ")";
}

// Counts newlines plus one, so "" gives 1 and "a\nb" gives 2; a trailing newline counts as one
// more line.
int CountLines(const char* text)
{
    int lines = 1;
    for (const char* p = text; *p; ++p)
        lines += *p == '\n';
    return lines;
}

// Reads the file as raw bytes so no newline translation alters what the encoding tests inspect; a
// missing file gives an empty string, which those tests assert against.
std::string ReadShippedFile(const char* code)
{
    std::ifstream in(fs::path(TVL_ROOT_DIR) / "Languages" / (std::string("language_") + code + ".ini"),
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The parameter is a language code; SetUp loads that language and each test body then reads from
// the loaded texts.
class ShippedLanguage : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        oldCwd = fs::current_path();
        // Every loader call in these tests runs from the System folder; TearDown puts the previous
        // working folder back.
        fs::current_path(fs::path(TVL_ROOT_DIR) / "System");
        // A nonzero result stops the test here, since each later check would read texts that were
        // never loaded.
        ASSERT_EQ(LoadLanguage(GetParam()), 0) << "language_" << GetParam() << ".ini not shipped";
    }
    void TearDown() override { fs::current_path(oldCwd); }
    fs::path oldCwd;
};

TEST_P(ShippedLanguage, HoldsEveryUsedTextWithItsConversions)
{
    // Uses names each caller of a language text with the conversions it passes; the text must
    // exist and carry exactly those conversions.
    for (const LanguageUse& use : Uses) {
        const char* text = GetLanguageText(use.section, use.number);
        EXPECT_STRNE(text, "") << Describe(use) << " is missing";
        EXPECT_TRUE(LanguageTextConversionsMatch(text, use.conversions))
            << Describe(use) << " is \"" << text << "\" but its caller passes \"" << use.conversions << "\"";
    }
}

TEST_P(ShippedLanguage, TextsFitWhereTheyAreShown)
{
    for (const LanguageUse& use : Uses) {
        const char* text = GetLanguageText(use.section, use.number);
        // A limit of zero or less means this use has no length limit.
        if (use.maxLength > 0) {
            EXPECT_LE(std::strlen(text), static_cast<size_t>(use.maxLength)) << Describe(use);
        }
        if (use.maxLines > 0) {
            EXPECT_LE(CountLines(text), use.maxLines) << Describe(use);
        }
    }
    std::string help;
    // The Edit texts from EditHelpFirst through EditHelpLast are joined, and the total must stay
    // under 1024 bytes.
    for (int n = language_uses::EditHelpFirst; n <= language_uses::EditHelpLast; ++n)
        help += GetEditText(n);
    EXPECT_LT(help.size(), 1024u) << "the georeference editor help overflows the screen message";
}

TEST_P(ShippedLanguage, TooltipLineCountsMatchTheirTexts)
{
    TooltipEntry tip;
    // Each tooltip's stored line count must equal the newlines in its text plus one.
    for (int n = 0; n < GetLanguageTextCount(LanguageSection::Tooltip); ++n) {
        GetTooltipText(&tip, n);
        EXPECT_EQ(static_cast<int>(tip.lineCount), CountLines(tip.text.c_str())) << "tooltip " << n;
    }
}

TEST_P(ShippedLanguage, FormatsTheConversionTextsWithRealArguments)
{
    char out[400];
    // Formats with arguments like a real caller's and checks that both numbers reach the output.
    ASSERT_TRUE(FormatLanguageText(out, sizeof out, LanguageSection::General, 4, "%d %d", 3, 12));
    EXPECT_NE(std::strstr(out, "3"), nullptr);
    EXPECT_NE(std::strstr(out, "12"), nullptr);
    char shortMessage[100];
    // The 100-byte buffer checks that this error text, together with a file name, still formats in
    // a smaller buffer.
    ASSERT_TRUE(FormatLanguageText(shortMessage, sizeof shortMessage, LanguageSection::Error, 9, "%s %s",
                                   "Aircraft2", ".png"));
    // The joined name appears only if the text puts its two %s conversions directly next to each
    // other.
    EXPECT_NE(std::strstr(shortMessage, "Aircraft2.png"), nullptr);
    ASSERT_TRUE(FormatLanguageText(out, sizeof out, LanguageSection::General, 13, "%s %s %s", "Tervalingo",
                                   "2.3", "100"));
    EXPECT_NE(std::strstr(out, "Tervalingo"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ShippedLanguage, ::testing::Values("en", "de"));

// Numbering is by position, so a text added to one file only shifts every
// later text of that section in the other language.
TEST(ShippedLanguages, KeepTheSameNumberingAndConversions)
{
    const fs::path oldCwd = fs::current_path();
    fs::current_path(fs::path(TVL_ROOT_DIR) / "System");
    // One vector per section, indexed by section value, holds copies of the English texts so they
    // stay available after German is loaded.
    std::vector<std::string> english[6];
    ASSERT_EQ(LoadLanguage("en"), 0);
    for (LanguageSection section : AllSections)
        for (int n = 0; n < GetLanguageTextCount(section); ++n)
            english[static_cast<int>(section)].push_back(GetLanguageText(section, n));
    ASSERT_EQ(LoadLanguage("de"), 0);
    for (LanguageSection section : AllSections) {
        const std::vector<std::string>& en = english[static_cast<int>(section)];
        const char* name = SectionNames[static_cast<int>(section)];
        // Stops at a count mismatch, because numbering is by position and comparing past it would
        // pair unrelated texts.
        ASSERT_EQ(GetLanguageTextCount(section), static_cast<int>(en.size())) << name;
        for (size_t n = 0; n < en.size(); ++n) {
            const char* de = GetLanguageText(section, static_cast<int>(n));
            // A text that is empty in only one of the two languages fails.
            EXPECT_EQ(en[n].empty(), *de == '\0') << name << " " << n;
            // The English text at the same position serves as the reference for the conversions.
            EXPECT_TRUE(LanguageTextConversionsMatch(de, en[n].c_str())) << name << " " << n;
        }
    }
    fs::current_path(oldCwd);
}

TEST(ShippedLanguages, AreListedWithTheirOwnNames)
{
    const fs::path oldCwd = fs::current_path();
    fs::current_path(fs::path(TVL_ROOT_DIR) / "System");
    ASSERT_GE(EnumerateLanguages(), 2);
    std::string names;
    for (int i = 0; i < GetLanguageCount(); ++i)
        names += std::string(GetLanguageEntryCode(i)) + "=" + GetLanguageEntryName(i) + ";";
    EXPECT_NE(names.find("de=Deutsch;"), std::string::npos) << names;
    EXPECT_NE(names.find("en=English;"), std::string::npos) << names;
    fs::current_path(oldCwd);
}

TEST(ShippedLanguages, AreStoredInCodePage1252)
{
    for (const char* code : {"en", "de"}) {
        const std::string bytes = ReadShippedFile(code);
        ASSERT_FALSE(bytes.empty()) << code;
        // A byte from 0xC2 to 0xF4 followed by one from 0x80 to 0xBF is how UTF-8 begins a
        // multi-byte character, so any such pair means the file is not single-byte code page 1252.
        for (size_t i = 0; i + 1 < bytes.size(); ++i) {
            const auto lead = static_cast<unsigned char>(bytes[i]);
            const auto next = static_cast<unsigned char>(bytes[i + 1]);
            EXPECT_FALSE(lead >= 0xC2 && lead <= 0xF4 && next >= 0x80 && next <= 0xBF)
                << code << ": UTF-8 sequence at byte " << i;
        }
        EXPECT_NE(bytes.find('\xB0'), std::string::npos) << code << ": degree sign";
    }
    const std::string german = ReadShippedFile("de");
    // The German file must contain each of these single bytes.
    for (char umlaut : {'\xE4', '\xF6', '\xFC', '\xDF'})
        EXPECT_NE(german.find(umlaut), std::string::npos);
}

TEST(ShippedLanguages, NoTextLineLooksLikeASectionHeader)
{
    for (const char* code : {"en", "de"}) {
        const std::string bytes = ReadShippedFile(code);
        size_t start = 0;
        // Splits on '\n' only; the last line may lack a newline, and start moving past the end
        // ends the loop.
        while (start < bytes.size()) {
            size_t end = bytes.find('\n', start);
            if (end == std::string::npos)
                end = bytes.size();
            const std::string line = bytes.substr(start, end - start);
            // Only lines that start with '[' may hold both brackets, so a text such as "4=Press
            // [OK]" fails here.
            if (line.find('[') != std::string::npos && line.find(']') != std::string::npos) {
                EXPECT_EQ(line.front(), '[') << code << ": " << line;
            }
            start = end + 1;
        }
    }
}

}  // namespace
