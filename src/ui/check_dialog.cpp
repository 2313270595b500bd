#include "check_dialog.h"

#include "design_fonts.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

TCheckDialog::TCheckDialog(const QString& port, QWidget* owner)
    : QDialog(owner), StatusLbl(new QLabel(this)), ReportEdit(new QTextEdit(this)),
      CopyBtn(new QPushButton(this)), CloseBtn(new QPushButton(this)), Port(port)
{
    Retranslate();
    setAttribute(Qt::WA_DeleteOnClose);
    ReportEdit->setReadOnly(true);
    ReportEdit->setAcceptRichText(false);
    ReportEdit->setLineWrapMode(QTextEdit::WidgetWidth);
    CopyBtn->setEnabled(false);
    CloseBtn->setDefault(true);
    connect(CopyBtn, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(ReportEdit->toPlainText()); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CopyBtn);
    buttons->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StatusLbl);
    layout->addWidget(ReportEdit);
    layout->addLayout(buttons);
    resize(640, 360);
}

void TCheckDialog::ShowReport(const TCheckReport& report)
{
    Report = report;
    State = report.ReadingsWork() ? TState::Reads : TState::DoesNotRead;
    Retranslate();
    CopyBtn->setEnabled(true);
    ReportEdit->setFocus();
}

QString TCheckDialog::ReportText() const
{
    return QString::fromStdString(::ReportText(Report, [](const char* source) {
        return QCoreApplication::translate("TBoardCheck", source).toStdString();
    }));
}

void TCheckDialog::Retranslate()
{
    setWindowTitle(tr("ボードの診断 - %1").arg(Port));
    CopyBtn->setText(tr("コピー(&C)"));
    CloseBtn->setText(tr("閉じる"));
    switch (State) {
    case TState::Checking:
        StatusLbl->setText(tr("%1 を診断しています…").arg(Port));
        return;
    case TState::Reads:
        StatusLbl->setText(tr("ボードは読めます。"));
        break;
    case TState::DoesNotRead:
        StatusLbl->setText(tr("ボードはまだ読めません。"));
        break;
    }
    ReportEdit->setFont(ReportFont());
    ShowText(ReportText());
}

// In Japanese the window's fixed-pitch font, which holds Japanese with each
// character two columns wide, so that the report's columns line up; in
// English the system's fixed-pitch font, whose degree sign is narrow.
QFont TCheckDialog::ReportFont()
{
    //: The font of the board check's report: any translation stands for the system's fixed-pitch font.
    const QString family = tr("ＭＳ ゴシック");
    return family == DesignFonts::FixedPitch() ? DesignFonts::Font(family, 14)
                                               : QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

// A line that wraps goes on under the text after its step's mark, seven
// columns in, so that what was found and the advice read as columns.
void TCheckDialog::ShowText(const QString& text)
{
    ReportEdit->setPlainText(text);
    const qreal mark = QFontMetricsF(ReportEdit->font()).horizontalAdvance(QStringLiteral("[ ok ] "));
    QTextCursor cursor(ReportEdit->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat hanging;
    hanging.setLeftMargin(mark);
    hanging.setTextIndent(-mark);
    cursor.mergeBlockFormat(hanging);
}

void TCheckDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QDialog::changeEvent(event);
}
