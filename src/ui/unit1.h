#pragma once

#include "link/sensor_link.h"
#include "port_box.h"
#include "shape.h"
#include "timer.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <cstdint>

class TDialogs;

// The thermometer window: a tube with a red column on a scale from -50 to
// 100 degrees, the port to use, the temperature as text, and the buttons that
// start and stop measuring.
class TForm1 : public QWidget {
public:
    // `listPorts` finds the serial ports present for the port box's list.
    TForm1(TSerialServices& services, TDialogs& dialogs, TPortBox::TPortLister listPorts, QWidget* owner = nullptr);

    TShape* TempShapeFrame;
    TShape* Shape1;
    TShape* TempShape;
    TShape* Shape4;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* TempPnl;
    QLabel* Label4;
    QPushButton* StartBtn;
    QLabel* Label5;
    QPushButton* StopBtn;
    QLabel* Label6;
    TPortBox* cbPort;
    TTimer* Timer1;

    TSensorLink Link;

    void StartBtnClick();
    void StopBtnClick();
    void FormClose();
    void Timer1Timer();
    // Shows a temperature in hundredths of a degree.
    void ShowTemp(std::int32_t t);
    // Shows that the converter gave no reading.
    void ShowNoReading();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void SetColumn(int column);
    // Why the link failed, for the second line of a message.
    QString FailureLine() const;
    // Back to idle: timer off, buttons back, port closed, focus on Start.
    void EndRun();
    // Runs an event handler; an error that leaves it goes to the error box.
    void Dispatch(void (TForm1::*handler)());

    TDialogs& Dialogs;
};

// The one window.
extern TForm1* Form1;
