// The yardstick for start-up: a bare Qt window of the same size and title,
// with nothing in it.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("デジタル温度計"));
    window.resize(345, 193);
    window.show();
    return QApplication::exec();
}
