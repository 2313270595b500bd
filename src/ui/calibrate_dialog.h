#pragma once

#include "calibration/calibration_rules.h"
#include "sensor/temp_unit.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Calibration against a reference thermometer, from the window's context
// menu: the person types what the reference reads (in the unit shown) and
// names it, then the converter's readings are gathered over a span while the
// run goes on, with the mean and spread so far; Save keeps the point, Cancel
// drops it. The points in force are listed with their dates, and Clear
// removes them. What is kept, and what is refused, is the window's to say.
class TCalibrateDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(TCalibrateDialog)

public:
    TCalibrateDialog(TTempUnit unit, QWidget* owner);

    // The window asks the store for these, and is told the point to keep.
    std::function<void(const TCalibrationPoint&)> Save;
    std::function<void()> Clear;
    // A reference that is not a number, or beyond the converter's range.
    std::function<void(const QString&)> Refuse;

    // The sensor calibrated, named in the title where there are several.
    void SetSensorName(const QString& name);
    // Whether a run is under way, whose readings a span can gather.
    void SetRunning(bool running);
    // A tick of the run: its time and the converter's own reading (none: a gap).
    void AddReading(std::int64_t time, std::optional<std::int32_t> uncorrected);
    // The points in force, oldest first, and the correction they make.
    void ShowPoints(const std::vector<TCalibrationPoint>& points);
    // The point was kept: ready for another.
    void Kept();
    // Why a point is refused, and what to do, in the window's language.
    static QString RefusalText(TCalibrationRefusal refusal, const TCalibrationPoint& point, TTempUnit unit);
    // Why the points kept fail the rules, so that none is applied.
    static QString KeptRefusalText(const TRefusedPoint& refused, TTempUnit unit);

    QLineEdit* ReferenceEdit;
    QLineEdit* NoteEdit;
    QSpinBox* SecondsBox;
    QPushButton* MeasureBtn;
    QProgressBar* Progress;
    QLabel* MeasuredLbl;
    QPushButton* SaveBtn;
    QPushButton* CancelBtn;
    QListWidget* PointsList;
    QLabel* CorrectionLbl;
    QPushButton* ClearBtn;
    QPushButton* CloseBtn;

protected:
    void changeEvent(QEvent* event) override;

private:
    void Retranslate();
    void MeasureClick();
    void SaveClick();
    void CancelClick();
    void ShowMeasured();
    void ShowState();

    TTempUnit Unit;
    QString SensorName;
    bool Running = false;
    enum class TState { Idle, Measuring, Measured } State = TState::Idle;
    std::int32_t Reference = 0;  // hundredths of a degree Celsius
    std::int64_t SpanStart = 0;  // the first tick's time; 0 before it
    TCalibrationSpan Span;
    std::vector<TCalibrationPoint> Points;
    QLabel* ReferenceLbl;
    QLabel* NoteLbl;
    QLabel* SecondsLbl;
    QLabel* PointsLbl;
};
