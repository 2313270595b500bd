#include "application.h"

#include "design_fonts.h"
#include "dialogs.h"
#include "unit1.h"

#include <QApplication>
#include <QIcon>

#include <exception>

int RunApplication(int& argc, char** argv, TSerialServices& services, TPortBox::TPortLister listPorts)
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/thermometer.xpm")));
    DesignFonts::Register();
    TQtDialogs dialogs;
    try {
        TForm1 form(services, dialogs, std::move(listPorts));
        Form1 = &form;
        form.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        dialogs.ShowException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        dialogs.ShowException(QString());
    }
    Form1 = nullptr;
    return 0;
}
