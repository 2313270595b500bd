/*
 * Builds the manual's roff text from the option table in three parts: a paragraph for each option,
 * fixed prose about the settings file, and the keys of each settings section. ManualLists joins
 * them in that order. Plain words from the table go through Roff, while text that is roff already
 * is copied as it stands, since a second pass would show its escapes as characters. Each part ends
 * with a line break, because a request such as .TP counts only at the start of a line.
 */
#include "option_manual.h"

#include "option_table.h"

#include <QStringList>

namespace {

// Finished roff that doesn't pass through Roff, so a new minus sign here is typed as \- and a
// literal backslash as \e.
const char* const SettingsProse = R"roff(.SH SETTINGS FILE
.B \-\-settings
.I FILE
gives a recording's options in one file, in the INI format of the window's
own thermometer.ini, so that a service's command line stays
.B "\-\-record PORT"
(thermometer@.service passes /etc/thermometer/PORT.ini where it exists). A
key is an option's long name without the prefix its section gives
([mqtt] topic is
.BR \-\-mqtt\-topic ,
[http] listen
.BR \-\-http );
[alarm] keeps the window's own names (upper is
.BR \-\-high ,
hold_seconds
.BR \-\-hold ).
An option on the command line wins over its key, and
.B \-\-sensor
given replaces the whole [sensors] section. A key counts only in the runs
its option goes with: a plain read takes [record] interval, unit and store
(for its calibration) and the [sensors] section, a recording every key. An empty value is as if the key
were not there.
.PP
The file is read strictly, as a service runs unattended: an unknown
section or key, a value that makes no sense, a value of more than 4096
characters or a file of more than 64 KiB ends the program at start with
status 1 and a line naming the file, the section and the key, such as
.nf
    thermometer\-cli: /etc/thermometer/ttyUSB0.ini: [mqtt] pasword\-file: no such key; ...
.fi
A password is never written into it (a key called password in any section,
or a URL with USER:PASSWORD@, is refused): it goes in a file of its own
that only the service's user may read, named by password\-file. Relative
paths are taken from the settings file's folder. The keys that the window
keeps for itself (its language, last_port, keep_measuring, start_at_launch,
unit and panel_sensor, and notify and sound in [alarm]) are known and left
be, so a copy of the window's file will do. Every key, commented, is in
/usr/share/doc/thermometer/examples/thermometer.ini.
)roff";

// Text for roff: its backslashes and minus signs as such, no line taken
// for a request.
QString Roff(QString text)
{
    // Backslashes go first, because the next step adds some of its own: "a\b-c" becomes "a\eb\-c".
    // The other way round, the new "\-" would turn into "\e-".
    text.replace(QLatin1Char('\\'), QLatin1String("\\e"));
    text.replace(QLatin1Char('-'), QLatin1String("\\-"));
    // \& prints nothing but keeps the dot or apostrophe from standing first. Only the start of the
    // text is looked at, not lines further down.
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
        text.prepend(QLatin1String("\\&"));
    return text;
}

QString Heading(const TOptionEntry& entry)
{
    const QString name = Roff(QStringLiteral("--%1").arg(QLatin1String(entry.Name)));
    if (!entry.Value)
        return QStringLiteral(".B %1\n").arg(name);
    // .BI sets its arguments in bold and italic by turns with no gap between them, so the space
    // stands inside the quotes: .BI \-\-interval " SECONDS".
    return QStringLiteral(".BI %1 \" %2\"\n").arg(name, Roff(QLatin1String(entry.Value)));
}

QString KindWords(const TOptionEntry& entry)
{
    switch (entry.Kind) {
    case TValueKind::File:
        return QStringLiteral("a file");
    case TValueKind::Folder:
        return QStringLiteral("a folder");
    case TValueKind::Seconds:
        return QStringLiteral("seconds");
    case TValueKind::Temperature:
        return QStringLiteral("degrees Celsius");
    case TValueKind::Url:
        return QStringLiteral("a URL");
    case TValueKind::Command:
        return QStringLiteral("a command");
    case TValueKind::Sensor:
        return QStringLiteral("a sensor");
    default:
        // The other kinds show their placeholder itself, such as C|F|K for unit or PREFIX for
        // topic. Switches have no placeholder, but none of them has a section, so KeyList never
        // asks for their words.
        return Roff(QLatin1String(entry.Value ? entry.Value : ""));
    }
}

QString OptionList()
{
    QString roff;
    for (const TOptionEntry& entry : Options()) {
        if (entry.Hidden)
            continue;
        roff += QStringLiteral(".TP\n") + Heading(entry);
        // Without a Manual the plain Text is escaped instead, as for install-service, whose
        // Windows paths hold backslashes.
        roff += (entry.Manual ? QString::fromUtf8(entry.Manual) : Roff(QString::fromUtf8(entry.Text))) +
                QLatin1Char('\n');
        // The key "*" is no name to print: in that section the sensors' inputs are the keys.
        if (entry.Section && QLatin1String(entry.Key) == QLatin1String("*"))
            roff += QStringLiteral(".IP\nSettings file: [%1], a line a sensor.\n").arg(QLatin1String(entry.Section));
        else if (entry.Section)
            roff += QStringLiteral(".IP\nSettings file: [%1] %2.\n")
                        .arg(QLatin1String(entry.Section), Roff(QLatin1String(entry.Key)));
    }
    // These two are not in the option table, so they are written out here.
    roff += QStringLiteral(".TP\n.B \\-\\-help\nShow the options and the exit status, and exit.\n"
                           ".TP\n.B \\-\\-version\nShow the version and exit.\n");
    return roff;
}

QString KeyList()
{
    QString roff;
    for (const QString& section : SettingsSections()) {
        roff += QStringLiteral(".SS [%1]\n").arg(section);
        for (const TOptionEntry& entry : Options()) {
            // The null test comes first, as many options have no section. The hidden ones are
            // among them, so they need no test of their own here.
            if (!entry.Section || section != QLatin1String(entry.Section))
                continue;
            const QString option = Roff(QStringLiteral("--%1").arg(QLatin1String(entry.Name)));
            if (QLatin1String(entry.Key) == QLatin1String("*")) {
                roff += QStringLiteral(".TP\n.I INPUT=NAME\nA sensor a line, its input and its name "
                                       "(0x6A\\-2=freezer), as\n.B %1\nADDR:CHANNEL=NAME; the window's "
                                       "sensor dialog writes them.\n")
                            .arg(option);
                continue;
            }
            // All three values go into one arg call, so a percent sign in one can't be taken for
            // the place of the next. The interval of [record] gives ".B interval", "seconds, as"
            // and ".BR \-\-interval .", the last with its full stop in roman.
            roff += QStringLiteral(".TP\n.B %1\n%2, as\n.BR %3 .\n")
                        .arg(Roff(QLatin1String(entry.Key)), KindWords(entry), option);
        }
    }
    return roff;
}

}  // namespace

QString ManualLists()
{
    // The prose opens the .SH section that the .SS headings of KeyList belong under, so KeyList
    // has to follow it directly.
    return OptionList() + QString::fromUtf8(SettingsProse) + KeyList();
}
