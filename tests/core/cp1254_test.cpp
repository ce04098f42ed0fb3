#include "core/cp1254.h"

#include <gtest/gtest.h>

using namespace qvt;

TEST(Cp1254, EveryByteGoesThroughUnchanged)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    const QString shown = fromCp1254(all);
    EXPECT_TRUE(FitsCp1254(shown));
    EXPECT_TRUE(CharactersOutsideCp1254(shown).isEmpty());
    EXPECT_EQ(toCp1254(shown), all);
}

TEST(Cp1254, TextsOutsideTheCodePageAreFoundNotStoredAsQuestionMarks)
{
    struct Case {
        const char* name;
        QString text;
        bool fits;
        QString outside; // each refused character once, in order
        QString kept;    // the text without them
        std::string named;
    };
    const Case cases[] = {
        {"Empty", "", true, "", "", ""},
        {"Turkish", QString::fromUtf8("Sürüm ğışçöİŞĞ €"), true, "", QString::fromUtf8("Sürüm ğışçöİŞĞ €"), ""},
        {"QuestionMarkItself", "V2?", true, "", "V2?", ""},
        {"Greek", QString::fromUtf8("V2 Ω"), false, QString::fromUtf8("Ω"), "V2 ", "U+03A9"},
        {"RepeatedAndMixed", QString::fromUtf8("ЖaЖbΩ"), false, QString::fromUtf8("ЖΩ"), "ab", "U+0416, U+03A9"},
        // A character beyond the first plane is one character of two units.
        {"Emoji", QString::fromUtf8("ok 😀😀"), false, QString::fromUtf8("😀"), "ok ", "U+1F600"},
        {"LoneSurrogate", QString(QChar(0xD800)), false, QString(QChar(0xD800)), "", "U+D800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitsCp1254(c.text), c.fits);
        EXPECT_EQ(CharactersOutsideCp1254(c.text), c.outside);
        EXPECT_EQ(WithoutCharactersOutsideCp1254(c.text), c.kept);
        EXPECT_EQ(CodePointNames(c.outside), c.named);
        // What fits comes back from the bytes unchanged.
        if (c.fits) {
            EXPECT_EQ(fromCp1254(toCp1254(c.text)), c.text);
        }
    }
}

TEST(Cp1254, EachCharacterOutsideTheCodePageIsOneQuestionMark)
{
    struct Case {
        const char* name;
        QString text;
        std::string bytes;
    };
    const Case cases[] = {
        {"Greek", QString::fromUtf8("aΩb"), "a?b"},
        // Two UTF-16 units, one character.
        {"Emoji", QString::fromUtf8("Box😀"), "Box?"},
        {"TwoEmoji", QString::fromUtf8("😀😀!"), "??!"},
        {"EmojiBetweenTurkish", QString::fromUtf8("ş😀ğ"), "\xFE?\xF0"},
        // Halves of a pair on their own are one character each.
        {"LoneHighSurrogate", QString(QChar(0xD83D)) + "x", "?x"},
        {"LoneLowSurrogate", QString(QChar(0xDE00)), "?"},
        {"SwappedHalves", QString(QChar(0xDE00)) + QChar(0xD83D), "??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toCp1254(c.text), c.bytes);
    }
}
