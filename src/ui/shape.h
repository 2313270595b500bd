#pragma once

#include <QColor>
#include <QWidget>

// A rectangle or a circle drawn with a brush and a pen, as the thermometer
// drawing is made of. A cleared pen draws no outline and, like the classic
// Windows shape, fills one pixel less in width and height.
class TShape : public QWidget {
public:
    enum class TKind { Rectangle, Circle };

    explicit TShape(QWidget* owner);

    void SetKind(TKind kind);
    void SetBrush(QColor color);
    void ClearBrush();  // outline only
    void ClearPen();    // no outline

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TKind Kind = TKind::Rectangle;
    QColor BrushColor = Qt::white;
    bool BrushClear = false;
    bool PenClear = false;  // the pen is black and one pixel wide otherwise
};
