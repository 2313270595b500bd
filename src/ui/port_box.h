#pragma once

#include "os/port_list.h"

#include <QComboBox>

#include <functional>
#include <vector>

// The port box: an editable drop-down whose list holds the designed names
// and, after them, the serial ports present on the machine, found again each
// time the list drops down. Typing completes from the first item that begins
// with what was typed, letter case ignored, and shows the item's own letters.
class TPortBox : public QComboBox {
public:
    using TPortLister = std::function<std::vector<TPortInfo>()>;

    explicit TPortBox(QWidget* owner);

    // The items added so far stay first; the ports present follow them.
    void ListPortsWith(TPortLister lister);
    void RefreshPorts();

    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Complete(const QString& typed);
    int ListWidth() const;

    TPortLister ListPorts;
    int DesignedItems = 0;
    bool CompleteNextEdit = false;
};
