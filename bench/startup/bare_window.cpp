// The yardsticks for start-up: a bare Qt window of the same size and title,
// with nothing in it; with --text, the same with one line of Japanese text
// in the window's font, which is what any window with text pays for its
// fonts (fontconfig, FreeType, HarfBuzz) before it maps.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("デジタル温度計"));
    window.resize(345, 193);
    std::unique_ptr<QLabel> text;
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        QFont font(QStringLiteral("IPAPGothic"));
        font.setPixelSize(12);
        window.setFont(font);
        text = std::make_unique<QLabel>(QStringLiteral("現在の温度 25.00℃"), &window);
        text->move(128, 52);
    }
    window.show();
    return QApplication::exec();
}
