/*
 * Decodes UTF-8 strictly and uses the result to show text with its invisible characters spelled
 * out, to count its characters, and to tell why a note is refused. Decode is the base of all
 * three: a Length of 0 marks a bad byte, and each caller has to deal with it before moving on by
 * Length, or its loop would stand still.
 */
#include "printable_text.h"

#include <cstdio>

namespace {

// The code point that starts at `at`, and its length in bytes; a length of
// 0 for a byte that starts no UTF-8 sequence (or an overlong or surrogate).
struct TDecoded {
    char32_t Code = 0;
    std::size_t Length = 0;
};

// `at` must lie inside the text. The lead byte gives the length and the first bits, and each
// following byte adds six more: E3 81 82 starts with 3, becomes 0xC1, then 0x3042.
TDecoded Decode(const std::string& text, std::size_t at)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t code = 0;
    // The smallest code that needs this length. C0 80 decodes to 0, below 0x80, and is refused as
    // overlong.
    char32_t lowest = 0;
    if ((lead & 0xe0) == 0xc0) {
        length = 2, code = lead & 0x1f, lowest = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, code = lead & 0x0f, lowest = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, code = lead & 0x07, lowest = 0x10000;
    } else {
        return {};
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (at + length > text.size())
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return {};
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return {};
    return {code, length};
}

std::string Escaped(char32_t code)
{
    switch (code) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: break;
    }
    char text[16];
    if (code < 0x100)
        std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(code));
    else
        std::snprintf(text, sizeof text, "\\u{%04x}", static_cast<unsigned>(code));
    return text;
}

}  // namespace

bool HiddenCodePoint(char32_t code)
{
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) ||  // C0, DEL, C1
           (code >= 0x200b && code <= 0x200f) ||             // zero-width, marks
           (code >= 0x2028 && code <= 0x202e) ||             // separators, embeddings, overrides
           (code >= 0x2066 && code <= 0x2069) ||             // isolates
           code == 0xfeff;                                   // byte-order mark, zero-width no-break space
}

std::string PrintableText(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const TDecoded decoded = Decode(text, at);
        if (decoded.Length == 0) {
            // Only the one bad byte is escaped, FF as \xff, and decoding resumes at the next, so
            // valid text after it is still shown.
            shown += Escaped(static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (HiddenCodePoint(decoded.Code))
            shown += Escaped(decoded.Code);
        else
            shown.append(text, at, decoded.Length);
        at += decoded.Length;
    }
    return shown;
}

std::optional<std::size_t> CodePoints(const std::string& utf8)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < utf8.size(); ++count) {
        const TDecoded decoded = Decode(utf8, at);
        if (decoded.Length == 0)
            return std::nullopt;
        at += decoded.Length;
    }
    return count;
}

std::string NoteProblem(const std::string& utf8, std::size_t most)
{
    const std::optional<std::size_t> count = CodePoints(utf8);
    if (!count)
        return "it is not UTF-8 text";
    if (*count > most)
        return "it is longer than " + std::to_string(most) + " characters";
    // CodePoints has already decoded the whole text, so Length is at least 1 here and the loop
    // moves on. Line feeds and tabs count as hidden, which keeps a note to one line.
    for (std::size_t at = 0; at < utf8.size();) {
        const TDecoded decoded = Decode(utf8, at);
        if (HiddenCodePoint(decoded.Code))
            return "it holds " + Escaped(decoded.Code) +
                   ", a control, format or separator character; a note is one line of plain text";
        at += decoded.Length;
    }
    // An empty result means the note is accepted; an empty note is too.
    return {};
}
