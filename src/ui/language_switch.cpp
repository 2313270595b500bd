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
    InEnglish = ThermometerSettings().value(LanguageKey).toString() == QLatin1String("en");
    Apply(InEnglish);
}

TLanguageSwitch::~TLanguageSwitch()
{
    if (Installed)
        QCoreApplication::removeTranslator(&Translator);
}

void TLanguageSwitch::Choose(bool english)
{
    Apply(english);
    ThermometerSettings().setValue(LanguageKey, english ? QStringLiteral("en") : QStringLiteral("ja"));
}

void TLanguageSwitch::Apply(bool english)
{
    if (Installed && english == InEnglish)
        return;
    if (Installed)
        QCoreApplication::removeTranslator(&Translator);
    // Built into the program: there is no file to go missing.
    Installed = Translator.load(english ? QStringLiteral(":/i18n/thermometer_en.qm")
                                        : QStringLiteral(":/i18n/thermometer_ja.qm")) &&
                QCoreApplication::installTranslator(&Translator);
    InEnglish = english;
}
