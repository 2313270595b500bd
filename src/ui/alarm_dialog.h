#pragma once

#include "settings/app_settings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>

#include <optional>
#include <vector>

// The alarm settings and the two options for unattended runs, from the
// window's context menu. Enter saves, Escape cancels; a value that is not a
// number, or a lower limit not below the upper one, is refused here with a
// message beside the fields, and nothing is saved.
class TAlarmDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(TAlarmDialog)

public:
    TAlarmDialog(const TAppSettings& settings, QWidget* owner);

    // The settings as entered, once they were accepted.
    const TAppSettings& Result() const { return Settings; }

    QLineEdit* UpperEdit;
    QLineEdit* LowerEdit;
    QLineEdit* HysteresisEdit;
    QLineEdit* HoldEdit;
    QLineEdit* NoReadingEdit;
    QCheckBox* NotifyCheck;
    QCheckBox* SoundCheck;
    QCheckBox* KeepCheck;
    QCheckBox* StartCheck;
    QLabel* ProblemLbl;
    QDialogButtonBox* Buttons;

    void accept() override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Retranslate();
    // The settings the fields say, or none after showing what is wrong.
    std::optional<TAppSettings> Read();
    void Refuse(QLineEdit* field, const QString& problem);

    TAppSettings Settings;
    std::vector<QLabel*> FieldLbls;  // in the order of the fields
};
