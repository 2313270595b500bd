#include "check_dialog.h"

#include "design_fonts.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

TCheckDialog::TCheckDialog(const QString& port, QWidget* owner)
    : QDialog(owner), StatusLbl(new QLabel(this)), ReportEdit(new QPlainTextEdit(this)),
      CopyBtn(new QPushButton(this)), CloseBtn(new QPushButton(this)), Port(port)
{
    Retranslate();
    setAttribute(Qt::WA_DeleteOnClose);
    ReportEdit->setReadOnly(true);
    ReportEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The window's fixed-pitch font holds Japanese too, each character two
    // columns wide, so that the report's columns line up in either language.
    ReportEdit->setFont(DesignFonts::Font(DesignFonts::FixedPitch(), 14));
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
    ReportEdit->setPlainText(ReportText());
}

void TCheckDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QDialog::changeEvent(event);
}
