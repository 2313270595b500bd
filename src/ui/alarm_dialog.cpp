/*
 * Lets the user edit a copy of the application's alarm settings and options, and takes them over
 * only if every field passes its check. The constructor fills the fields from Settings, turning
 * stored temperatures into the unit chosen and milliseconds into seconds. On OK, accept calls
 * Read, which converts everything back into a fresh copy; a bad value goes to Refuse and the
 * dialog stays open. Settings changes only after a full success, so Result gives the old values
 * until then. Retranslate sets the texts, at construction and again when the language changes.
 */
#include "alarm_dialog.h"

#include "unit_text.h"

#include <QEvent>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr qlonglong LongestSeconds = 24 * 60 * 60;

// Whole seconds from 0 to a day, or none. Blanks around the number are allowed: " 60 " gives 60,
// while an empty text, "1.5" and 86401 give none.
std::optional<qlonglong> SecondsOf(const QString& text)
{
    bool ok = false;
    const qlonglong seconds = text.trimmed().toLongLong(&ok);
    if (!ok || seconds < 0 || seconds > LongestSeconds)
        return std::nullopt;
    return seconds;
}

}  // namespace

TAlarmDialog::TAlarmDialog(const TAppSettings& settings, QWidget* owner)
    : QDialog(owner), UpperEdit(new QLineEdit(this)), LowerEdit(new QLineEdit(this)),
      HysteresisEdit(new QLineEdit(this)), HoldEdit(new QLineEdit(this)), NoReadingEdit(new QLineEdit(this)),
      NotifyCheck(new QCheckBox(this)), SoundCheck(new QCheckBox(this)), KeepCheck(new QCheckBox(this)),
      StartCheck(new QCheckBox(this)), ProblemLbl(new QLabel(this)),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)), Settings(settings)
{
    setModal(true);
    // The limits in the unit chosen; the hysteresis, a difference, only scaled.
    const TAlarmSettings& alarm = settings.Alarm;
    const TTempUnit unit = settings.Unit;
    UpperEdit->setText(alarm.Upper ? DegreesText(ToUnit(*alarm.Upper, unit)) : QString());
    LowerEdit->setText(alarm.Lower ? DegreesText(ToUnit(*alarm.Lower, unit)) : QString());
    HysteresisEdit->setText(DegreesText(DifferenceToUnit(alarm.Hysteresis, unit)));
    // Times are kept in milliseconds but typed in seconds: 90000 shows as 90, and Read multiplies
    // it back.
    HoldEdit->setText(QString::number(alarm.HoldMs / 1000));
    NoReadingEdit->setText(QString::number(alarm.NoReadingMs / 1000));
    NotifyCheck->setChecked(alarm.Notify);
    SoundCheck->setChecked(alarm.Sound);
    KeepCheck->setChecked(settings.KeepMeasuring);
    StartCheck->setChecked(settings.StartAtLaunch);

    auto* form = new QFormLayout;
    // The order here matters: Retranslate gives FieldLbls[n] the n-th of its names, so a field
    // added or moved here must be added or moved there too.
    for (QLineEdit* field : {UpperEdit, LowerEdit, HysteresisEdit, HoldEdit, NoReadingEdit}) {
        auto* label = new QLabel(this);
        label->setBuddy(field);
        FieldLbls.push_back(label);
        form->addRow(label, field);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    for (QCheckBox* check : {NotifyCheck, SoundCheck, KeepCheck, StartCheck})
        layout->addWidget(check);
    QPalette warning = ProblemLbl->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    ProblemLbl->setPalette(warning);
    ProblemLbl->setWordWrap(true);
    ProblemLbl->hide();
    layout->addWidget(ProblemLbl);
    layout->addWidget(Buttons);
    // The window keeps to its size hint, so it grows by itself when Refuse shows the problem
    // label.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // OK goes to the override, so that the fields are checked before the dialog closes; Cancel
    // goes straight to QDialog and leaves Settings as they were.
    connect(Buttons, &QDialogButtonBox::accepted, this, &TAlarmDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Needs FieldLbls filled, since it sets only the labels found there.
    Retranslate();
}

// QDialog gives the focus to its default button as it shows; the first
// field takes it back.
void TAlarmDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    UpperEdit->setFocus();
}

// Can run at any time after construction: it changes labels, hints and captions, not what the user
// has typed.
void TAlarmDialog::Retranslate()
{
    setWindowTitle(tr("警報の設定"));
    // English writes degrees Celsius as °C.
    const QString sign = Settings.Unit == TTempUnit::Celsius ? tr("℃") : UnitSign(Settings.Unit).trimmed();
    // One name for each field, in the order in which the constructor made the labels.
    const QString names[] = {tr("上限 %1(&U):").arg(sign), tr("下限 %1(&L):").arg(sign),
                             tr("ヒステリシス %1(&Y):").arg(sign),
                             tr("超えている時間 秒(&T):"), tr("測定値なし 秒(&N):")};
    for (std::size_t n = 0; n < FieldLbls.size(); ++n)
        FieldLbls[n]->setText(names[n]);
    UpperEdit->setPlaceholderText(tr("なし"));
    LowerEdit->setPlaceholderText(tr("なし"));
    NoReadingEdit->setToolTip(tr("0 で無効"));
    NotifyCheck->setText(tr("デスクトップ通知(&D)"));
    SoundCheck->setText(tr("音を鳴らす(&S)"));
    KeepCheck->setText(tr("ウィンドウを閉じても測定を続ける(&K)"));
    StartCheck->setText(tr("起動時に前回のポートで測定を始める(&R)"));
    Buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    Buttons->button(QDialogButtonBox::Cancel)->setText(tr("キャンセル"));
}

void TAlarmDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QDialog::changeEvent(event);
}

void TAlarmDialog::accept()
{
    if (const std::optional<TAppSettings> entered = Read()) {
        Settings = *entered;
        QDialog::accept();
    }
}

std::optional<TAppSettings> TAlarmDialog::Read()
{
    // Starting from Settings carries along what the dialog has no field for, such as the unit. A
    // refusal halfway drops this copy.
    TAppSettings entered = Settings;
    TAlarmSettings& alarm = entered.Alarm;
    // An empty limit is no limit.
    const struct {
        // The entries refer into `entered`, so the loop below writes the limits in place.
        QLineEdit* Field;
        std::optional<std::int32_t>& Limit;
    } limits[] = {{UpperEdit, alarm.Upper}, {LowerEdit, alarm.Lower}};
    for (const auto& limit : limits) {
        limit.Limit = std::nullopt;
        if (limit.Field->text().trimmed().isEmpty())
            continue;
        // From here on the field is not blank, so a limit still missing after parsing is a typing
        // error, not "no limit".
        limit.Limit = ParseDegrees(limit.Field->text());
        if (limit.Limit)
            limit.Limit = FromUnit(*limit.Limit, entered.Unit);
        if (!limit.Limit) {
            Refuse(limit.Field, tr("温度を数値で入力してください（例: 30.5）。空欄は制限なしです。"));
            return std::nullopt;
        }
    }
    // Compared after conversion, and only when both limits are set. Equal limits are refused too:
    // 30 and 30 fails, 30 with the other left blank passes.
    if (alarm.Upper && alarm.Lower && *alarm.Lower >= *alarm.Upper) {
        Refuse(LowerEdit, tr("下限は上限より低くしてください。"));
        return std::nullopt;
    }
    const std::optional<std::int32_t> hysteresis = ParseDegrees(HysteresisEdit->text());
    if (!hysteresis || *hysteresis < 0) {
        Refuse(HysteresisEdit, tr("ヒステリシスは 0 以上の数値で入力してください（例: 0.5）。"));
        return std::nullopt;
    }
    // Scaled only, the reverse of what the constructor did: a difference has no zero point to
    // shift.
    alarm.Hysteresis = DifferenceFromUnit(*hysteresis, entered.Unit);
    const struct {
        QLineEdit* Field;
        std::int64_t& Milliseconds;
    } times[] = {{HoldEdit, alarm.HoldMs}, {NoReadingEdit, alarm.NoReadingMs}};
    for (const auto& time : times) {
        const std::optional<qlonglong> seconds = SecondsOf(time.Field->text());
        if (!seconds) {
            Refuse(time.Field, tr("秒数を 0 から %1 までの整数で入力してください。").arg(LongestSeconds));
            return std::nullopt;
        }
        // The bound in SecondsOf keeps this at 86400000 at most.
        time.Milliseconds = *seconds * 1000;
    }
    alarm.Notify = NotifyCheck->isChecked();
    alarm.Sound = SoundCheck->isChecked();
    entered.KeepMeasuring = KeepCheck->isChecked();
    entered.StartAtLaunch = StartCheck->isChecked();
    return entered;
}

// The text is selected so that the next key typed replaces the refused value.
void TAlarmDialog::Refuse(QLineEdit* field, const QString& problem)
{
    ProblemLbl->setText(problem);
    ProblemLbl->show();
    field->setFocus();
    field->selectAll();
}
