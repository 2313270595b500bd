#include "language_switch.h"

#include "settings/app_settings.h"

#include <QCoreApplication>

namespace {

// A settings file that cannot be read gives the default; one that cannot be
// written only forgets the choice.
const QString LanguageKey = QStringLiteral("language");

}  // namespace

TLanguageSwitch::TLanguageSwitch()
{
    Apply(ThermometerSettings().value(LanguageKey).toString() == QLatin1String("en"));
}

TLanguageSwitch::~TLanguageSwitch()
{
    Apply(false);
}

void TLanguageSwitch::Choose(bool english)
{
    Apply(english);
    ThermometerSettings().setValue(LanguageKey, english ? QStringLiteral("en") : QStringLiteral("ja"));
}

void TLanguageSwitch::Apply(bool english)
{
    if (english == Installed)
        return;
    if (english) {
        // Built into the program: there is no file to go missing.
        if (!Translator.load(QStringLiteral(":/i18n/thermometer_en.qm")))
            return;
        QCoreApplication::installTranslator(&Translator);
    } else {
        QCoreApplication::removeTranslator(&Translator);
    }
    Installed = english;
}
