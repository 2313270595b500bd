/*
 * Makes a calibration point from a typed reference and the mean of the readings handed in, and
 * shows the points in force with the correction they give. State drives it: Idle until
 * MeasureClick accepts the fields, Measuring while AddReading gathers into Span, Measured once the
 * time is up or the run ends, and Idle again through Kept. Saving, clearing and refusing go out
 * through the callbacks Save, Clear and Refuse, which may be unset. Temperatures are held in
 * hundredths of a degree Celsius; Unit matters only for what is typed and shown.
 */
#include "calibrate_dialog.h"

#include "sensor/printable_text.h"
#include "settings/app_settings.h"
#include "unit_text.h"

#include <QDateTime>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int LongestSpan = 3600;  // seconds

// A mean as the window shows it: "--.--" for one that is no number, or
// beyond what 32 bits hold.
QString ShownMean(double celsiusHundredths, TTempUnit unit)
{
    // The check comes before lround, whose result is unspecified for NaN or a value too large; 2e9
    // lies under the 32-bit limit of 2147483647, so the cast below fits.
    if (!std::isfinite(celsiusHundredths) || std::fabs(celsiusHundredths) >= 2e9)
        return ShownTemp(std::nullopt, unit);
    return ShownTemp(static_cast<std::int32_t>(std::lround(celsiusHundredths)), unit);
}

// A kept reference: in the unit only where the converter could read it, so
// that a damaged one is shown as it is, in degrees Celsius.
QString ShownReference(std::int32_t celsiusHundredths, TTempUnit unit)
{
    if (ReadingInRange(celsiusHundredths))
        return ShownTemp(celsiusHundredths, unit);
    return ShownTemp(celsiusHundredths, TTempUnit::Celsius);
}

// A point's note as it is kept, in UTF-8.
std::string NoteOf(const QLineEdit& edit)
{
    // Trimmed here, so that MeasureClick checks the same text that SaveClick keeps.
    return edit.text().trimmed().toUtf8().toStdString();
}

}  // namespace

TCalibrateDialog::TCalibrateDialog(TTempUnit unit, QWidget* owner)
    : QDialog(owner), ReferenceEdit(new QLineEdit(this)), NoteEdit(new QLineEdit(this)),
      SecondsBox(new QSpinBox(this)), MeasureBtn(new QPushButton(this)), Progress(new QProgressBar(this)),
      MeasuredLbl(new QLabel(this)), SaveBtn(new QPushButton(this)), CancelBtn(new QPushButton(this)),
      PointsList(new QListWidget(this)), CorrectionLbl(new QLabel(this)), ClearBtn(new QPushButton(this)),
      CloseBtn(new QPushButton(this)), Unit(unit), ReferenceLbl(new QLabel(this)), NoteLbl(new QLabel(this)),
      SecondsLbl(new QLabel(this)), PointsLbl(new QLabel(this))
{
    // The edit counts UTF-16 units: two for a character beyond them. The
    // limit in characters is checked as the span begins.
    NoteEdit->setMaxLength(static_cast<int>(2 * MostNoteCharacters));
    // The shortest span takes its seconds from a count of readings. If they came once a second,
    // such a span would gather just that many: the one that starts it counts, the one that ends it
    // does not.
    SecondsBox->setRange(FewestReadings, LongestSpan);
    SecondsBox->setValue(30);
    ReferenceLbl->setBuddy(ReferenceEdit);
    NoteLbl->setBuddy(NoteEdit);
    SecondsLbl->setBuddy(SecondsBox);
    PointsLbl->setBuddy(PointsList);
    MeasuredLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CorrectionLbl->setWordWrap(true);
    // Two points at most, and room to read them.
    PointsList->setFixedHeight(PointsList->fontMetrics().height() * 4 + 2 * PointsList->frameWidth());

    auto* form = new QFormLayout;
    form->addRow(ReferenceLbl, ReferenceEdit);
    form->addRow(NoteLbl, NoteEdit);
    form->addRow(SecondsLbl, SecondsBox);
    auto* measuring = new QHBoxLayout;
    measuring->addWidget(MeasureBtn);
    measuring->addWidget(Progress, 1);
    auto* deciding = new QHBoxLayout;
    deciding->addStretch();
    deciding->addWidget(SaveBtn);
    deciding->addWidget(CancelBtn);
    auto* closing = new QHBoxLayout;
    closing->addWidget(ClearBtn);
    closing->addStretch();
    closing->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(measuring);
    layout->addWidget(MeasuredLbl);
    layout->addLayout(deciding);
    layout->addWidget(PointsLbl);
    layout->addWidget(PointsList);
    layout->addWidget(CorrectionLbl);
    layout->addLayout(closing);

    connect(MeasureBtn, &QPushButton::clicked, this, [this] { MeasureClick(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelClick(); });
    // This only asks for the clearing; the list changes when ShowPoints is called with the points
    // then in force.
    connect(ClearBtn, &QPushButton::clicked, this, [this] {
        if (Clear)
            Clear();
    });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    MeasureBtn->setDefault(true);
    resize(600, sizeHint().height());
    // Retranslate also fills the measured line and the list of points, so only the enabled states
    // and the bar are left to ShowState.
    Retranslate();
    ShowState();
}

void TCalibrateDialog::SetSensorName(const QString& name)
{
    SensorName = name;
    Retranslate();
}

void TCalibrateDialog::Retranslate()
{
    setWindowTitle(SensorName.isEmpty() ? tr("校正") : tr("校正 - %1").arg(SensorName));
    // English writes degrees Celsius as °C.
    const QString sign = Unit == TTempUnit::Celsius ? tr("℃") : UnitSign(Unit).trimmed();
    ReferenceLbl->setText(tr("基準温度計の値 %1(&R):").arg(sign));
    NoteLbl->setText(tr("基準温度計の名前(&N):"));
    NoteEdit->setPlaceholderText(tr("例: ガラス温度計 4711"));
    SecondsLbl->setText(tr("測定時間 秒(&T):"));
    MeasureBtn->setText(tr("測定開始(&M)"));
    SaveBtn->setText(tr("保存(&S)"));
    CancelBtn->setText(tr("キャンセル(&C)"));
    PointsLbl->setText(tr("使用中の校正点(&P):"));
    ClearBtn->setText(tr("校正を消去(&E)"));
    CloseBtn->setText(tr("閉じる"));
    // These texts mix translated words with values, so they are built again from Span and Points.
    ShowMeasured();
    ShowPoints(Points);
}

void TCalibrateDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QDialog::changeEvent(event);
}

void TCalibrateDialog::SetRunning(bool running)
{
    Running = running;
    // A span cut short by the run's end keeps what it gathered.
    if (!running && State == TState::Measuring)
        State = TState::Measured;
    // Running decides both whether a measurement can be started and which hint is shown while
    // idle, so both are brought up to date.
    ShowState();
    ShowMeasured();
}

void TCalibrateDialog::MeasureClick()
{
    const std::optional<std::int32_t> typed = ParseDegrees(ReferenceEdit->text());
    // The range check and the point need Celsius, whatever unit was typed: 25.3 in Celsius becomes
    // 2530.
    const std::optional<std::int32_t> reference = typed ? std::optional<std::int32_t>(FromUnit(*typed, Unit)) : std::nullopt;
    if (!reference || !ReferenceInRange(*reference)) {
        if (Refuse) {
            TCalibrationPoint point;
            // The zero stands in when no number was typed; that case has a text of its own, which
            // does not show it.
            point.Reference = reference.value_or(0);
            Refuse(reference ? RefusalText(TCalibrationRefusal::ReferenceOutOfRange, point, Unit)
                             : tr("基準温度計の値を数値で入力してください（例: 25.3）。"));
        }
        ReferenceEdit->setFocus();
        ReferenceEdit->selectAll();
        return;
    }
    // The field itself lets in twice MostNoteCharacters when each character takes one UTF-16 unit,
    // so a note that is too long can get this far.
    if (!NoteProblem(NoteOf(*NoteEdit), MostNoteCharacters).empty()) {
        if (Refuse)
            Refuse(tr("基準温度計の名前は、制御文字や書式文字を含まない 1 行の %1 文字以内で入力してください。")
                       .arg(MostNoteCharacters));
        NoteEdit->setFocus();
        return;
    }
    // SaveClick takes the reference from here, not from the field, so the point keeps the value
    // that was checked.
    Reference = *reference;
    Span = {};
    // Zero means that no reading has come yet. The first to arrive sets the start, so waiting for
    // it does not shorten the span.
    SpanStart = 0;
    State = TState::Measuring;
    ShowState();
    ShowMeasured();
}

void TCalibrateDialog::AddReading(std::int64_t time, std::optional<std::int32_t> uncorrected)
{
    if (State != TState::Measuring)
        return;
    // A reading without a value starts the clock too, though it adds nothing to the mean.
    if (SpanStart == 0)
        SpanStart = time;
    const std::int64_t spanMs = static_cast<std::int64_t>(SecondsBox->value()) * 1000;
    // No timer runs: the first reading at or past the span's length ends it and is not added. With
    // 30 seconds and a start of 1000, a reading at 30999 still counts and one at 31000 ends the
    // span.
    if (time - SpanStart >= spanMs) {
        State = TState::Measured;
        ShowState();
    } else if (uncorrected) {
        Span.Add(*uncorrected);
    }
    // Whole seconds, held at the span's length: after 12900 ms the bar stands at 12.
    Progress->setValue(static_cast<int>(std::min<std::int64_t>(time - SpanStart, spanMs) / 1000));
    ShowMeasured();
}

void TCalibrateDialog::ShowMeasured()
{
    if (State == TState::Idle) {
        MeasuredLbl->setText(Running ? tr("基準温度計をセンサーのそばに置き、値を入力して測定を始めてください。")
                                     : tr("校正には測定中の読み取りを使います。先に測定を始めてください。"));
        return;
    }
    const QString mean =
        Span.Count() ? ShownTemp(static_cast<std::int32_t>(std::lround(Span.Mean())), Unit) : ShownTemp(std::nullopt, Unit);
    // The three texts go in with one call; the count's own call then fills the lowest place left,
    // %4.
    MeasuredLbl->setText(tr("平均 %1、ばらつき %2%3、%4 回の読み取り")
                             .arg(mean, ShownDifference(Span.Spread(), Unit), UnitSign(Unit))
                             .arg(Span.Count()));
}

// Only offers the point. State stays Measured and the span is kept until Kept is called, so a
// point that could not be kept can be saved again or cancelled.
void TCalibrateDialog::SaveClick()
{
    TCalibrationPoint point;
    point.Made = QDateTime::currentMSecsSinceEpoch();
    point.Mean = Span.Mean();
    point.Spread = Span.Spread();
    point.Count = Span.Count();
    point.Reference = Reference;
    // ShowState disables the field outside Idle, so nothing was typed since MeasureClick checked
    // the note.
    point.Note = NoteOf(*NoteEdit);
    if (Save)
        Save(point);
}

void TCalibrateDialog::Kept()
{
    // The typed reference and note stay in their fields for the next measurement; only the span is
    // dropped.
    State = TState::Idle;
    Span = {};
    ShowState();
    ShowMeasured();
}

void TCalibrateDialog::CancelClick()
{
    Kept();
}

void TCalibrateDialog::ShowState()
{
    const bool idle = State == TState::Idle;
    ReferenceEdit->setEnabled(idle);
    NoteEdit->setEnabled(idle);
    SecondsBox->setEnabled(idle);
    MeasureBtn->setEnabled(idle && Running);
    // A span cut short can be offered as well, however few its readings: its count goes with the
    // point.
    SaveBtn->setEnabled(State == TState::Measured);
    CancelBtn->setEnabled(!idle);
    // The range is set before the value, since a progress bar ignores a value outside its range.
    Progress->setRange(0, SecondsBox->value());
    if (idle)
        Progress->setValue(0);
    else if (State == TState::Measured)
        Progress->setValue(Progress->maximum());
}

void TCalibrateDialog::ShowPoints(const std::vector<TCalibrationPoint>& points)
{
    // Retranslate passes Points itself; a vector assigned to itself stays as it was, so the loop
    // below still sees the points.
    Points = points;
    PointsList->clear();
    for (const TCalibrationPoint& point : points) {
        const QString when = QDateTime::fromMSecsSinceEpoch(point.Made).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        QString line = tr("%1  基準 %2  読み取り %3").arg(when, ShownReference(point.Reference, Unit), ShownMean(point.Mean, Unit));
        // A stored note need not have passed MeasureClick's check, so it goes through
        // PrintableText before it is shown.
        if (!point.Note.empty())
            line += QStringLiteral("  ") + QString::fromStdString(PrintableText(point.Note));
        PointsList->addItem(line);
    }
    const TCorrection correction = KeptCorrection(points, QDateTime::currentMSecsSinceEpoch());
    // Asked first, so that kept points which break a rule show their reason, not the text for no
    // calibration or for a correction.
    if (correction.Refusal())
        CorrectionLbl->setText(KeptRefusalText(*correction.Refusal(), Unit));
    else if (correction.None())
        CorrectionLbl->setText(tr("校正なし: 変換器の値をそのまま表示します。"));
    else if (points.size() == 1)
        CorrectionLbl->setText(tr("補正: %1%2 を加えます。")
                                   .arg(ShownDifference(static_cast<std::int32_t>(std::lround(correction.Offset())),
                                                        Unit),
                                        UnitSign(Unit)));
    else
        CorrectionLbl->setText(tr("補正: 2 点を通る直線（傾き %1）").arg(QString::number(correction.Gain(), 'f', 4)));
    // This goes by the points, not by the correction, so that refused points can be cleared too.
    ClearBtn->setEnabled(!points.empty());
}

QString TCalibrateDialog::RefusalText(TCalibrationRefusal refusal, const TCalibrationPoint& point, TTempUnit unit)
{
    const QString sign = UnitSign(unit);
    const auto difference = [unit](std::int32_t hundredths) { return ShownDifference(hundredths, unit); };
    // Without a default case, a compiler can warn of a refusal that has no text here. None leaves
    // the switch and gives an empty text.
    switch (refusal) {
    case TCalibrationRefusal::None: break;
    case TCalibrationRefusal::ReferenceOutOfRange:
        return tr("基準温度計の値は %1 から %2 の範囲で入力してください。")
            .arg(ShownTemp(LowestReference, unit), ShownTemp(HighestReference, unit));
    case TCalibrationRefusal::TooFewReadings:
        return tr("読み取りが %1 回しかありません。%2 回以上の読み取りが必要です。")
            .arg(point.Count)
            .arg(FewestReadings);
    case TCalibrationRefusal::NotSettled:
        return tr("読み取りのばらつきが %1%2 あり、%3%2 を超えています。センサーと基準温度計を一緒に置いて、"
                  "落ち着くまで待ってください。")
            .arg(difference(point.Spread), sign, difference(MostSpread));
    case TCalibrationRefusal::FarFromReference:
        // KeptRefusalText brings stored points here too, whose mean may be no number, so it is
        // shown through ShownMean.
        return tr("平均 %1 が基準の %2 から %3%4 以上離れています。入力した値と、センサーが基準温度計のそばに"
                  "あることを確かめてください。")
            .arg(ShownMean(point.Mean, unit), ShownTemp(point.Reference, unit),
                 difference(MostFromReference), sign);
    case TCalibrationRefusal::GainOutOfRange:
        return tr("もう一方の校正点と合わせると、傾きが %1 から %2 の範囲を外れます。どちらかの点を測り直すか、"
                  "校正を消去してください。")
            .arg(LowestGain)
            .arg(HighestGain);
    case TCalibrationRefusal::NotFinite: return tr("平均の読み取りが数値ではありません。");
    case TCalibrationRefusal::TooMany: return tr("有効な校正点が %1 点を超えています。").arg(MostActive);
    case TCalibrationRefusal::MadeLater: return tr("校正点の日時が今より 1 分以上先です。");
    }
    return {};
}

QString TCalibrateDialog::KeptRefusalText(const TRefusedPoint& refused, TTempUnit unit)
{
    const QString when =
        QDateTime::fromMSecsSinceEpoch(refused.Point.Made).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // Said of a kept point, not of one being typed.
    const QString why = refused.Refusal == TCalibrationRefusal::ReferenceOutOfRange
                            ? tr("基準が変換器の読める %1 から %2 の範囲を外れています。")
                                  .arg(ShownTemp(LowestReference, unit), ShownTemp(HighestReference, unit))
                            : RefusalText(refused.Refusal, refused.Point, unit);
    // The three texts go in with one call, so a percent sign within the reason is not taken for a
    // place to fill.
    return tr("%1 の校正点（基準 %2）が規則に合わないため、校正は適用せず、変換器の値をそのまま表示します: %3")
        .arg(when, ShownReference(refused.Point.Reference, unit), why);
}
