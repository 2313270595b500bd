/*
 * Writes UTF-8 bytes as they are and flushes, so text appears at once.
 */
#include "console_text.h"

void WriteText(std::FILE* stream, const std::string& utf8)
{
    std::fputs(utf8.c_str(), stream);
    std::fflush(stream);
}
