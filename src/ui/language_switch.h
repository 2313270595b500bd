#pragma once

#include <QTranslator>

// The language of the window's program: Japanese, as designed, whatever the
// system's language, or English by the person's choice. The choice takes
// effect at once in every open window (Qt tells each of them) and is
// remembered for the next start.
class TLanguageSwitch {
public:
    // Reads the remembered choice and puts it into effect.
    TLanguageSwitch();
    ~TLanguageSwitch();
    TLanguageSwitch(const TLanguageSwitch&) = delete;
    TLanguageSwitch& operator=(const TLanguageSwitch&) = delete;

    bool English() const { return Installed; }
    void Choose(bool english);

private:
    void Apply(bool english);

    QTranslator Translator;
    bool Installed = false;
};
