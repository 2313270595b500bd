#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <vector>

// The sensors of a port with more than one, under the designed window: an
// entry each with its name and latest reading, three to a row; the one the
// panel shows is pressed in, one in alarm is written in red, and a click
// on another makes it the panel's.
class TSensorStrip : public QWidget {
public:
    static constexpr int PerRow = 3;
    static constexpr int RowHeight = 24;
    static constexpr int Margin = 6;

    explicit TSensorStrip(QWidget* owner);

    // Lays out an entry a name; the strip is as high as its rows.
    void SetNames(const std::vector<QString>& names);
    void SetReading(std::size_t sensor, const QString& reading, bool alarm);
    void SetChosen(std::size_t sensor);
    // How high the strip is for `count` sensors.
    static int HeightFor(std::size_t count);

    std::function<void(std::size_t)> Chosen;
    std::vector<QPushButton*> Entries;

private:
    void ShowEntry(std::size_t sensor);

    struct TShown {
        QString Name;
        QString Reading;
        bool Alarm = false;
    };
    std::vector<TShown> Shown;
};
