#include "check_dialog.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

TCheckDialog::TCheckDialog(const QString& port, QWidget* owner)
    : QDialog(owner), StatusLbl(new QLabel(QStringLiteral("%1 を診断しています…").arg(port), this)),
      ReportEdit(new QPlainTextEdit(this)), CopyBtn(new QPushButton(QStringLiteral("コピー(&C)"), this)),
      CloseBtn(new QPushButton(QStringLiteral("閉じる"), this))
{
    setWindowTitle(QStringLiteral("ボードの診断 - %1").arg(port));
    setAttribute(Qt::WA_DeleteOnClose);
    ReportEdit->setReadOnly(true);
    ReportEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    ReportEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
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

void TCheckDialog::ShowReport(const QString& text, bool readingsWork)
{
    StatusLbl->setText(readingsWork ? QStringLiteral("ボードは読めます。") : QStringLiteral("ボードはまだ読めません。"));
    ReportEdit->setPlainText(text);
    CopyBtn->setEnabled(true);
    ReportEdit->setFocus();
}
