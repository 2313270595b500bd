/*
 * Draws one figure from stored settings. Each setter changes a setting and asks for a repaint,
 * which Qt carries out later through paintEvent; mouse events pass through to what lies beneath.
 */
#include "shape.h"

#include <QPainter>

#include <algorithm>

TShape::TShape(QWidget* owner) : QWidget(owner)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TShape::SetKind(TKind kind)
{
    Kind = kind;
    update();
}

void TShape::SetBrush(QColor color)
{
    BrushColor = color;
    BrushClear = false;
    update();
}

void TShape::ClearBrush()
{
    BrushClear = true;
    update();
}

void TShape::ClearPen()
{
    PenClear = true;
    update();
}

void TShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect area = rect();
    if (Kind == TKind::Circle) {
        // The largest centred square: a 30 by 20 widget gives side 20 at x 5, y 0.
        const int side = std::min(width(), height());
        area = QRect((width() - side) / 2, (height() - side) / 2, side, side);
    }
    if (PenClear)
        area.adjust(0, 0, -1, -1);

    // The outline is one pixel wide and lies inside the area.
    painter.setPen(PenClear ? QPen(Qt::NoPen) : QPen(Qt::black, 1));
    painter.setBrush(BrushClear ? QBrush(Qt::NoBrush) : QBrush(BrushColor));
    // QPainter's one-pixel outline reaches one pixel past the rectangle's width and height, so a
    // 10-pixel area needs a 9-pixel rectangle.
    const QRect figure = PenClear ? area : area.adjusted(0, 0, -1, -1);
    if (Kind == TKind::Circle) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawEllipse(figure);
    } else {
        painter.drawRect(figure);
    }
}
