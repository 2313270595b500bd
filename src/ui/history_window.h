#pragma once

#include "history_graph.h"
#include "record/reading_history.h"
#include "store/store_thread.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// An alarm of one sensor, as the window keeps this session's.
struct TSensorAlarmSpan : TAlarmSpan {
    TSensorId Sensor;
};

// The history of the readings in a window of its own beside the thermometer:
// the graph over a chosen span (10 minutes to a year) and, for that span, the
// latest reading, the lowest and highest with their times, and the mean.
// With more than one sensor, each is a line in its own colour, named in a
// legend whose boxes hide and show it; the figures are those of the first
// shown. The newest reading is at the right edge, and the graph follows each
// new one; dragging, the wheel and ←/→ go back and forth in time, Home to the
// oldest reading kept and End back to the newest. Escape closes it.
//
// What the window has in memory (this run's last day) is drawn from memory;
// what came before is read from the store, on the store's thread.
class THistoryWindow : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(THistoryWindow)

public:
    // `alarms` are this session's, as the window keeps them.
    THistoryWindow(const TSensorHistories& history, TStoreThread& store, const std::vector<TSensorAlarmSpan>& alarms,
                   QWidget* owner);

    // The store the readings are read from: the window's own, or that of a
    // recording it watches.
    void SetStore(TStoreThread& store);
    // The port whose readings are shown, for the title and the store, and
    // its stable name, which the sensors in memory carry.
    void SetPort(const QString& port, const std::string& stablePort);
    // The alarm limits, drawn as lines.
    void SetLimits(std::optional<std::int32_t> upper, std::optional<std::int32_t> lower);
    // The unit the graph and the figures are in.
    void SetUnit(TTempUnit unit);
    // A new reading came, or the span moved: the graph and the figures
    // follow.
    void Refresh();
    // Moves the span by `shift` ms (later is positive); no further than the
    // newest reading, where it follows new ones again.
    void MoveBy(std::int64_t shift);
    void MoveToOldest();
    void MoveToNewest();
    bool Following() const { return !FixedEnd; }

    QComboBox* SpanBox;
    THistoryGraph* Graph;
    QLabel* LatestLbl;
    QLabel* LowestLbl;
    QLabel* HighestLbl;
    QLabel* MeanLbl;
    // Whose figures they are, with more than one sensor.
    QLabel* FiguresOfLbl;
    // The legend, with more than one sensor: a box a sensor, in its colour,
    // ticked while it is drawn; in the order of the sensors' inputs.
    std::vector<QCheckBox*> LegendBoxes;
    const std::vector<TSensor>& Sensors() const { return Shown; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void Retranslate();
    void ShowTitle();
    std::int64_t Span() const;
    std::int64_t Newest() const;
    // The time from which memory has every reading; later than `to` when it
    // has none.
    std::int64_t MemoryFrom(std::int64_t to) const;
    void AskStore(TStoreLevel level, std::int64_t from, std::int64_t before);
    void ShowStats(const std::vector<THistoryBucket>& buckets, std::int64_t from, std::int64_t to);
    // The port's sensors in memory.
    std::vector<const TSensorHistories::TSeries*> InMemory() const;
    // The sensors of memory and of the store's answer, by their inputs; the
    // legend follows when they change.
    void ShowSensors(std::vector<TSensor> sensors);

    const TSensorHistories& History;
    TStoreThread* Store;
    const std::vector<TSensorAlarmSpan>& RecentAlarms;
    std::string StablePort;
    std::vector<TSensor> Shown;
    std::set<TSensorId> Hidden;
    QGridLayout* Legend;
    std::optional<std::int32_t> Upper;
    std::optional<std::int32_t> Lower;
    QString PortName;
    std::string Port;
    QLabel* SpanLbl;
    TTempUnit Unit = TTempUnit::Celsius;
    std::vector<QLabel*> NameLbls;  // 最新, 最低, 最高, 平均
    std::optional<std::int64_t> FixedEnd;  // none: the newest reading

    // What the store gave for the span last asked of it.
    struct TStored {
        std::string Port;
        TStoreLevel Level = TStoreLevel::Ticks;
        std::int64_t From = 0;
        std::int64_t Before = 0;
        std::optional<std::int64_t> Oldest;
        decltype(TStoreThread::TSpan::Series) Series;
    };
    TStored Stored;
    bool HaveStored = false;
    bool Asking = false;  // a request is under way
};
