#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

// The report of a board check, as the window shows it: what it says while the
// check runs, then the report's text, which can be selected and copied for a
// bug report.
class TCheckDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(TCheckDialog)

public:
    TCheckDialog(const QString& port, QWidget* owner);

    void ShowReport(const QString& text, bool readingsWork);

    QLabel* StatusLbl;
    QPlainTextEdit* ReportEdit;
    QPushButton* CopyBtn;
    QPushButton* CloseBtn;

protected:
    void changeEvent(QEvent* event) override;

private:
    void Retranslate();

    QString Port;
    enum class TState { Checking, Reads, DoesNotRead } State = TState::Checking;
};
