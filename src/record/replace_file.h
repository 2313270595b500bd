#pragma once

#include <QString>

#include <string>

enum class TLineEnds { Unix, Native };

// Writes `text` to `path` through a temporary file in the same folder that is
// renamed into place only when all of it was written, so that a failure never
// leaves half a file and a reader never sees one. With native line ends the
// lines end in CR LF on Windows. Returns the system's reason on failure, an
// empty text on success.
QString ReplaceFile(const QString& path, const std::string& text, TLineEnds lineEnds = TLineEnds::Unix);
