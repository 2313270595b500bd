/*
 * Only stores the callback: no signal is hooked, and Notifier stays null.
 */
#include "quit_signal.h"

#include <QSocketNotifier>

TQuitSignal::TQuitSignal(std::function<void()> quit) : Quit(std::move(quit)) {}

TQuitSignal::~TQuitSignal() = default;
