#pragma once

#include "record/reading_history.h"

#include <QWidget>

#include <cstdint>

// The temperature against local clock time over a span that ends at the
// newest tick: a grid, labelled axes, the readings as a line broken where
// there was no reading. Each pixel column draws the lowest and highest
// reading that falls in it, so a whole day draws as fast as ten minutes.
class THistoryGraph : public QWidget {
public:
    explicit THistoryGraph(const TReadingHistory& history, QWidget* owner = nullptr);

    void SetSpan(std::int64_t milliseconds);
    std::int64_t Span() const { return SpanMs; }
    // The right edge: the newest tick, or now while there is none.
    std::int64_t End() const;

    QSize sizeHint() const override { return {640, 320}; }
    QSize minimumSizeHint() const override { return {320, 180}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TReadingHistory& History;
    std::int64_t SpanMs = 10 * 60 * 1000;
};
