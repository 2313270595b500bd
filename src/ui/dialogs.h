#pragma once

#include <QString>

// The application's two modal boxes. The window reaches them through this
// interface so tests can answer them without a person.
class TDialogs {
public:
    virtual ~TDialogs() = default;
    // A message: no icon, one "OK" button, centred on the screen.
    virtual void ShowMessage(const QString& text) = 0;
    // An error that left an event handler: error icon, one OK button.
    virtual void ShowException(const QString& message) = 0;
    // The platform's file dialog for saving, proposing `proposed`; the path
    // chosen, or an empty text when the user cancelled.
    virtual QString AskSaveFileName(const QString& proposed) = 0;
};

class TQtDialogs final : public TDialogs {
public:
    void ShowMessage(const QString& text) override;
    void ShowException(const QString& message) override;
    QString AskSaveFileName(const QString& proposed) override;
};
