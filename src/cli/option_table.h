#pragma once

// Every option of thermometer-cli, once: the command line, the settings
// file, --help and the manual's list of options are all made from it.

#include <QString>
#include <QStringList>

#include <cstddef>

// The runs an option goes with. A service run (--install-service, the
// service manager's --as-service) takes every option of a recording.
enum TMode : unsigned {
    ModeRead = 1u << 0,       // a plain read (and --list)
    ModeRecord = 1u << 1,     // --record
    ModeExport = 1u << 2,     // --export
    ModeCheck = 1u << 3,      // --check
    ModeCalibrate = 1u << 4,  // --calibrate, --show-calibration, --clear-calibration
    ModeService = 1u << 5,    // --install-service, --remove-service, --as-service
    ModeTextfile = 1u << 6,   // --textfile without --record, which keeps going as a recording does
};
constexpr unsigned EveryMode =
    ModeRead | ModeRecord | ModeExport | ModeCheck | ModeCalibrate | ModeService | ModeTextfile;

// What an option's value is, as the settings file's list of keys says it
// (and paths in the settings file are taken from the file's folder).
enum class TValueKind {
    Switch,       // no value
    Text,
    Number,
    Seconds,
    File,
    Folder,
    Temperature,  // degrees Celsius, [NAME=] before it for one sensor
    Time,         // ISO 8601
    Url,
    Address,      // [ADDR:]PORT
    Sensor,       // ADDR:CHANNEL[=NAME]
    Command,
    Choice,       // one of the words its value name lists
};

struct TOptionEntry {
    const char* Name;     // the long option, without --
    const char* Section;  // its section in the settings file; none: not a key
    const char* Key;      // its key there ("*": each key of the section is one value)
    TValueKind Kind;
    const char* Value;    // the value's name in --help; none: a switch
    const char* Default;  // none: no default
    unsigned Modes;       // the TMode runs that take it
    const char* Text;     // --help's text; %1 is the user's store
    const char* Manual;   // the manual's text, in roff; none: Text
    bool Hidden = false;  // left out of --help and the manual
};

// The options in the order --help and the manual list them.
struct TOptionTable {
    const TOptionEntry* Begin;
    const TOptionEntry* End;
    const TOptionEntry* begin() const { return Begin; }
    const TOptionEntry* end() const { return End; }
};
TOptionTable Options();

// The option of that long name, or of that key in the settings file; none
// when there is no such option or key.
const TOptionEntry* FindOption(const QString& name);
const TOptionEntry* FindKey(const QString& section, const QString& key);

// The settings file's sections, in the order the manual lists them.
QStringList SettingsSections();

// "--record", "--export", "--calibrate"...: what a run of `modes` is
// called where an option does not go with it.
QString ModeWords(unsigned modes);
