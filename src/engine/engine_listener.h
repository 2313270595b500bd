#pragma once

#include "alarm/alarm_rules.h"
#include "calibration/calibration_rules.h"
#include "link/sensor_link.h"
#include "record/tick.h"
#include "store/store_recorder.h"

#include <string>

// What a front end hears from the measuring engine, always on the engine's
// own thread (the one that made it), one call at a time. Every call has a
// default that does nothing, so that a front end takes only what it shows.
class TEngineListener {
public:
    virtual ~TEngineListener() = default;

    // The port opened and the converter was set up: the run is under way.
    virtual void RunStarted() {}
    // The port did not start: `error` when no start could be tried at all
    // (an empty port name), otherwise what failed.
    virtual void StartFailed(const std::string& error, const TLinkFailure& failure)
    {
        static_cast<void>(error);
        static_cast<void>(failure);
    }
    // The system gave no timer: the run is under way but no tick will come.
    virtual void TimerFailed() {}
    // The sensors cannot all be read within the interval set on this
    // adapter: the run reads every `neededMs` instead. Told at the start,
    // after RunStarted, and whenever a tick shows it slower still.
    virtual void PaceSlowed(int neededMs) { static_cast<void>(neededMs); }
    // A tick of one of the run's sensors (tick.Sensor, a place in the
    // engine's Sensors()): a temperature, or a gap with its cause. Each tick
    // of the timer tells one for every sensor, in the list's order, all
    // with the tick's time. The alarms it started or ended were told just
    // before it.
    virtual void Ticked(const TTick& tick) { static_cast<void>(tick); }
    // Every sensor of the timer's tick has been told.
    virtual void TickDone() {}
    // An alarm started or ended.
    virtual void AlarmChanged(const TAlarmEvent& event) { static_cast<void>(event); }
    // The port went away during a run that rides it out: the ticks go on as
    // gaps while its name is looked for.
    virtual void PortLost(const TLinkFailure& failure) { static_cast<void>(failure); }
    // It is back, and the readings go on.
    virtual void PortBack() {}
    // The port went away and the run ended with it.
    virtual void RunLost(const TLinkFailure& failure) { static_cast<void>(failure); }
    // The calibration in force for one of the run's sensors changed (made
    // or cleared meanwhile); its ticks from now on are corrected by it. Also
    // told, once, when its kept points fail the rules (correction.Refusal()):
    // its readings are then uncorrected, from the run's start on.
    virtual void CalibrationChanged(std::size_t sensor, const TCorrection& correction)
    {
        static_cast<void>(sensor);
        static_cast<void>(correction);
    }
    // The store started failing, works again, was moved aside or is a newer
    // program's.
    virtual void StoreNoticed(const TStoreNotice& notice) { static_cast<void>(notice); }
};
