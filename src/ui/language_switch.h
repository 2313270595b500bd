#pragma once

#include <QTranslator>

// The language of the window's program: Japanese, as designed, whatever the
// system's language, or English by the person's choice. The choice takes
// effect at once in every open window (Qt tells each of them) and is
// remembered for the next start. The window's own texts are written in
// Japanese and translated to English; the board check's report, which the
// command line prints in English, is translated to Japanese.
class TLanguageSwitch {
public:
    // Reads the remembered choice and puts it into effect.
    TLanguageSwitch();
    ~TLanguageSwitch();
    TLanguageSwitch(const TLanguageSwitch&) = delete;
    TLanguageSwitch& operator=(const TLanguageSwitch&) = delete;

    bool English() const { return InEnglish; }
    void Choose(bool english);

private:
    void Apply(bool english);

    QTranslator Translator;  // the chosen language's
    bool InEnglish = false;
    bool Installed = false;
};
