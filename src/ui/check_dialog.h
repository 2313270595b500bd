#pragma once

#include "check/check_report.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QTextEdit>
#include <QPushButton>

// The report of a board check, as the window shows it: what it says while the
// check runs, then the report's text in the window's language (shown again
// in the other when the language changes), which can be selected and copied
// for a bug report.
class TCheckDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(TCheckDialog)

public:
    TCheckDialog(const QString& port, QWidget* owner);

    void ShowReport(const TCheckReport& report);
    // The report as shown, in the window's language.
    QString ReportText() const;

    QLabel* StatusLbl;
    QTextEdit* ReportEdit;
    QPushButton* CopyBtn;
    QPushButton* CloseBtn;

protected:
    void changeEvent(QEvent* event) override;

private:
    void Retranslate();
    static QFont ReportFont();
    void ShowText(const QString& text);

    QString Port;
    enum class TState { Checking, Reads, DoesNotRead } State = TState::Checking;
    TCheckReport Report;
};
