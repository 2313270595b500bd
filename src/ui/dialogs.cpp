/*
 * Shows the application's boxes with Qt's own dialogs: a message and an error share one helper and
 * differ only in their icon, while the save dialog belongs to whichever window is active.
 */
#include "dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& text)
{
    // No parent: the box is application-modal and centred on the screen.
    QMessageBox box(icon, QApplication::applicationName(), text);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // Esc and the box's close button then count as pressing OK.
    box.setEscapeButton(ok);
    box.exec();
}

}  // namespace

void TQtDialogs::ShowMessage(const QString& text)
{
    ShowBox(QMessageBox::NoIcon, text);
}

void TQtDialogs::ShowException(const QString& message)
{
    ShowBox(QMessageBox::Critical, message);
}

QString TQtDialogs::AskSaveFileName(const QString& proposed)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), QCoreApplication::translate("TQtDialogs", "CSV に保存"),
                                        proposed, QCoreApplication::translate("TQtDialogs", "CSV (*.csv)"));
}
