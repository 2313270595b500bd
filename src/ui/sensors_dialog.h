#pragma once

#include "engine/link_thread.h"
#include "sensor/sensor_id.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <cstdint>
#include <functional>
#include <vector>

// The sensors read on a port, from the window's context menu while nothing
// is measured: the converters found on the bus are listed with their
// channels (four each: which are wired, only the person knows), beside the
// sensors already chosen; the person ticks the wired inputs and names them.
// Save keeps the choice unless a name is not one or is given twice, which
// is refused with the reason.
class TSensorsDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(TSensorsDialog)

public:
    TSensorsDialog(const QString& port, std::vector<TSensorPick> chosen, QWidget* owner);

    // What the bus answered: the converters found, or none and why (empty:
    // the board answered, but no converter did).
    void ShowFound(const std::vector<TLinkThread::TFoundConverter>& found, const QString& failure);
    // The sensors ticked, in the order of their inputs; none where only
    // 0x68 channel 1 is ticked and left unnamed: the one sensor named after
    // the port.
    std::vector<TSensorPick> Result() const;
    // The row of an input, or -1.
    int RowOf(std::int32_t address, std::int32_t channel) const;

    // A name refused, in words.
    std::function<void(const QString&)> Refuse;

    QLabel* StateLbl;
    QTableWidget* Inputs;  // an input a row: its tick, then its name
    QPushButton* SaveBtn;
    QPushButton* CancelBtn;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct TInput {
        std::int32_t Address;
        std::int32_t Channel;
        bool Found;  // its converter answered
    };
    void Retranslate();
    void ShowInputs();
    void SaveClick();
    // The first problem with the names ticked, in words; empty when none.
    QString Problem() const;

    QString Port;
    std::vector<TSensorPick> Chosen;
    std::vector<TInput> Rows;
    enum class TState { Looking, Found, NoneFound, Failed } State = TState::Looking;
    QString Failure;
};
