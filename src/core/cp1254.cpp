/*
 * Converts between code page bytes and Qt UTF-16 strings. decode maps one byte through the
 * high-byte table, and reverseTable inverts decode over every byte once, on first use. fits
 * consults that reverse table, and the public functions use it to replace, list, drop or name the
 * characters that have no byte. A surrogate pair is handled as one character throughout.
 */
#include "core/cp1254.h"

#include <array>

namespace qvt {

namespace {

// 0x80..0xFF; 0 marks an unassigned byte, kept as the C1 control of the same value.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0,      0,      0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0,      0,      0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x011E, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF,
};

char16_t decode(unsigned char b)
{
    if (b < 0x80)
        return b;
    char16_t c = kHigh[b - 0x80];
    // A zero entry falls back to the byte's own value, so 0x81 decodes to U+0081 and still encodes
    // back to 0x81.
    return c ? c : char16_t(b);
}

// Byte of each UTF-16 unit; 0 where the code page has none (and for U+0000,
// which is byte 0).
const std::array<unsigned char, 65536>& reverseTable()
{
    // The table is filled on the first call and never deleted, so the returned reference stays
    // valid. Starting at byte 1 leaves entry 0 and every unit with no byte at 0.
    static const std::array<unsigned char, 65536>* reverse = [] {
        auto* table = new std::array<unsigned char, 65536>{};
        for (int b = 1; b < 256; ++b)
            (*table)[decode(static_cast<unsigned char>(b))] = static_cast<unsigned char>(b);
        return table;
    }();
    return *reverse;
}

bool fits(char16_t u)
{
    // A zero entry means "no byte", except for U+0000, whose byte really is 0.
    return u == 0 || reverseTable()[u] != 0;
}

} // namespace

QString fromCp1254(std::string_view bytes)
{
    QString out;
    // Each byte decodes to exactly one UTF-16 unit, so the size is known in advance.
    out.reserve(qsizetype(bytes.size()));
    for (unsigned char b : bytes)
        out.append(QChar(decode(b)));
    return out;
}

std::string toCp1254(const QString& text)
{
    const auto& reverse = reverseTable();
    std::string out;
    out.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (fits(u)) {
            out.push_back(char(reverse[u]));
            continue;
        }
        // A character beyond the first plane is two units but one character,
        // and stands for one '?' as any other character would.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        // A lone surrogate half, with no partner, also yields one '?'.
        out.push_back('?');
    }
    return out;
}

bool FitsCp1254(const QString& text)
{
    // This checks unit by unit; a surrogate half has no byte, so any character beyond the first
    // plane makes it false.
    for (QChar c : text)
        if (!fits(c.unicode()))
            return false;
    return true;
}

QString CharactersOutsideCp1254(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (fits(text[i].unicode()))
            continue;
        // A character beyond the first plane is two units; keep them together.
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            length = 2;
        const QStringView character = QStringView(text).mid(i, length);
        // This linear search keeps each character once, so "xQyQ", where Q has no byte, gives just
        // "Q".
        if (!out.contains(character))
            out.append(character);
        // Together with the loop's increment, this steps past both halves of a pair.
        i += length - 1;
    }
    return out;
}

QString WithoutCharactersOutsideCp1254(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (fits(text[i].unicode())) {
            out.append(text[i]);
            continue;
        }
        // Both halves of a pair are dropped together, and a lone half is dropped by itself.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return out;
}

std::string CodePointNames(const QString& characters)
{
    std::string out;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        // A lone half of a pair is named by itself, not as U+FFFD.
        uint c = characters[i].unicode();
        if (characters[i].isHighSurrogate() && i + 1 < characters.size() && characters[i + 1].isLowSurrogate()) {
            // For example, D83D followed by DE00 combines to 0x1F600.
            c = QChar::surrogateToUcs4(characters[i], characters[i + 1]);
            ++i;
        }
        if (!out.empty())
            out += ", ";
        // The code point is written in hex, padded to at least four digits and upper-cased, so
        // 0x131 gives "U+0131" and 0x1F600 gives "U+1F600".
        out += QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper().toStdString();
    }
    return out;
}

} // namespace qvt
