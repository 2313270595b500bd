#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Text from the store or from outside (a calibration note, a port's name),
// made safe to reach a terminal, a CSV or the journal: control characters
// (C0, DEL, C1), Unicode format characters that reorder or hide text (bidi
// embeddings, overrides and isolates, zero-width characters, the byte-order
// mark) and line and paragraph separators become "\n", "\t", "\x1b" or
// "\u{202e}"; bytes that are not UTF-8 become "\xff". The rest, UTF-8
// included, stays as it is.
std::string PrintableText(const std::string& text);

// The code points of UTF-8 text; none when it is not UTF-8.
std::optional<std::size_t> CodePoints(const std::string& utf8);

// Whether a code point is one PrintableText escapes.
bool HiddenCodePoint(char32_t code);

// Why a line typed as a note (UTF-8) cannot be kept, in English, or empty:
// it must be UTF-8 of one line, without the characters PrintableText
// escapes, and at most `most` characters (code points) long.
std::string NoteProblem(const std::string& utf8, std::size_t most);
