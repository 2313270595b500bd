#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

// The report of a board check, as the window shows it: what it says while the
// check runs, then the report's text, which can be selected and copied for a
// bug report.
class TCheckDialog : public QDialog {
public:
    TCheckDialog(const QString& port, QWidget* owner);

    void ShowReport(const QString& text, bool readingsWork);

    QLabel* StatusLbl;
    QPlainTextEdit* ReportEdit;
    QPushButton* CopyBtn;
    QPushButton* CloseBtn;
};
