#pragma once

#include "history_graph.h"
#include "record/reading_history.h"

#include <QComboBox>
#include <QLabel>
#include <QWidget>

// The history of the readings in a window of its own beside the thermometer:
// the graph over a chosen span (10 minutes, an hour, a day) and, for that
// span, the latest reading, the lowest and highest with their times, and the
// mean. It follows each new reading; Escape closes it.
class THistoryWindow : public QWidget {
public:
    THistoryWindow(const TReadingHistory& history, QWidget* owner);

    // The port the readings come from, for the title.
    void SetPort(const QString& port);
    // A new reading came: the graph and the figures follow.
    void Refresh();

    QComboBox* SpanBox;
    THistoryGraph* Graph;
    QLabel* LatestLbl;
    QLabel* LowestLbl;
    QLabel* HighestLbl;
    QLabel* MeanLbl;

private:
    void ShowStats();

    const TReadingHistory& History;
};
