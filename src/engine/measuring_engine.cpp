/*
 * Carries a measuring run from start to end as a chain of callbacks on the engine's thread. Start
 * sends the port request and asks the store for the calibration, StartDone begins the run, and a
 * Tick sends a read whose result reaches ReadingDone and goes through Keep to the store, the alarm
 * watch and the listener. While the port is lost, ticks become gaps until ResumeDone. The flags
 * Run, StartPending, ReadPending and Lost decide what a late callback may still do, and a listener
 * call can change them.
 */
#include "measuring_engine.h"

#include "sensor/raw_to_temp.h"

#include <QDateTime>
#include <QString>

namespace {

TGapCause GapCauseOf(TReading reading)
{
    switch (reading) {
    case TReading::Sample:
        return TGapCause::None;
    case TReading::NoAnswer:
        return TGapCause::NoAnswer;
    case TReading::SettingsLost:
        return TGapCause::SettingsLost;
    case TReading::LineFailed:
        return TGapCause::LineFailed;
    case TReading::PortLost:
        return TGapCause::PortLost;
    }
    // Reached by a value that none of the cases names; it counts as no answer.
    return TGapCause::NoAnswer;
}

// The store keeps port names in UTF-8; the system takes them in its own
// encoding.
std::string StoredPortName(const std::string& port)
{
    return QString::fromLocal8Bit(port.c_str()).toUtf8().toStdString();
}

}  // namespace

TMeasuringEngine::TMeasuringEngine(TSerialServices& services, const std::string& storePath,
                                   TEngineListener& listener, TStoreTimes times)
    : Listener(&listener),
      Wall([] { return QDateTime::currentMSecsSinceEpoch(); }),
      Describe([](const std::string& portName) {
          TPortFacts facts;
          facts.Device = portName;
          facts.Exists = facts.Serial = true;
          return facts;
      }),
      Waker([this] {
          // A wake does not say which thread asked for it, so both queues are run. Disk is null
          // when no store is kept.
          Bus.Deliver();
          if (Disk)
              Disk->Deliver();
      }),
      Bus(services, [this] { Waker.Wake(); })
{
    Timer.SetInterval(1000);
    Timer.OnTimer = [this] { Tick(); };
    if (!storePath.empty())
        Disk = std::make_unique<TStoreThread>(storePath, times, [this] { Waker.Wake(); },
                                              [this](const TStoreNotice& notice) { Listener->StoreNoticed(notice); });
    // The front end appears at once; a start asked for meanwhile waits its
    // turn on the link's thread.
    Bus.Calibrate();
}

TMeasuringEngine::~TMeasuringEngine()
{
    // Swapped first, since Close ends a run still under way and EndRun would tell its alarms.
    Listener = &Silence;
    Close();
}

void TMeasuringEngine::SetAlarms(const TAlarmSettings& settings)
{
    Tell(Watch.Change(settings, Now()));
}

TConverterKey TMeasuringEngine::ConverterOn(const std::string& port)
{
    TConverterKey key;
    key.Port = StoredPortName(port);
    return key;
}

bool TMeasuringEngine::Start(const std::string& port)
{
    if (StartPending || Run)
        return false;
    StartPending = true;
    RunPort = port;
    if (Disk) {
        // Raised before either request goes out, so that the run begins only when both answers are
        // in, whichever comes first.
        CorrectionPending = true;
        Disk->WatchCalibration(ConverterOn(port), [this](const TCorrection& correction) { CorrectionFound(correction); });
    }
    Bus.Start(port, [this](const TLinkThread::TStartResult& result) { StartDone(result); });
    return true;
}

void TMeasuringEngine::CorrectionFound(const TCorrection& correction)
{
    const bool changed = correction != Correction;
    Correction = correction;
    if (CorrectionPending) {
        CorrectionPending = false;
        if (StartWaiting) {
            // Copied out before the reset, because StartDone takes a reference and would otherwise
            // read a result already gone.
            const TLinkThread::TStartResult result = *StartWaiting;
            StartWaiting.reset();
            StartDone(result);
        }
        return;
    }
    if (changed)
        Listener->CalibrationChanged(Correction);
}

void TMeasuringEngine::StartDone(const TLinkThread::TStartResult& result)
{
    // Only a start that worked waits for the calibration; a failure is told at once. StartPending
    // stays set meanwhile, so a second Start is refused.
    if (result.Started && CorrectionPending) {
        StartWaiting = result;
        return;
    }
    StartPending = false;
    if (!result.Started) {
        Listener->StartFailed(result.Error, result.Failure);
        return;
    }
    Run = true;
    Lost = false;
    Readings = 0;
    const std::int64_t now = Now();
    ++StoreRun;
    if (Disk)
        Disk->BeginRun(StoreRun, StoredPortName(RunPort), now);
    Watch.Begin(now);
    Listener->RunStarted();
    if (!Run)
        return;  // stopped by the listener
    if (!Timer.SetEnabled(true)) {
        Listener->TimerFailed();
        return;
    }
    if (FirstTickAtOnce)
        Tick();
}

void TMeasuringEngine::Tick()
{
    if (!Run)
        return;
    if (Lost) {
        LookForPort(Now());
        return;
    }
    if (ReadPending)
        return;
    ReadPending = true;
    // Taken when the read is sent, not when its answer comes, so a slow bus does not shift the
    // time kept.
    const std::int64_t tickTime = Now();
    std::function<void()> before;
    // The number is captured before the increment, so the first reading gets 0.
    if (BeforeReading)
        before = [before = BeforeReading, index = Readings] { before(index); };
    ++Readings;
    Bus.Read([this, tickTime](const TLinkThread::TReadResult& result) { ReadingDone(result, tickTime); },
             std::move(before));
}

void TMeasuringEngine::ReadingDone(const TLinkThread::TReadResult& result, std::int64_t tickTime)
{
    // Cleared even when the run has ended, or the next run would skip its ticks. Results come back
    // in the order sent, so an old run's reading arrives here before a new start can set Run.
    ReadPending = false;
    if (!Run)
        return;  // the run ended while the reading was under way
    TTick tick{tickTime, std::nullopt, GapCauseOf(result.Reading)};
    if (result.Reading == TReading::Sample) {
        const std::int32_t reading = RawToTemp(result.Sample);
        tick.Hundredths = Correction.Apply(reading);
        if (!Correction.None())
            tick.Raw = reading;
    }
    Keep(tick);
    // Run is looked at again because Keep calls the listener, which may have stopped the run.
    if (result.Reading != TReading::PortLost || !Run)
        return;
    if (KeepGoing) {
        Lost = true;
        // With a port lost at 10000 ms, ticks at 11000 and 12000 only keep gaps; the first at
        // 13000 or later looks for the port.
        NextLook = Now() + LookEvery;
        Listener->PortLost(result.Failure);
        return;
    }
    // Ended before it is told, so the listener finds the engine idle and can call Start from
    // within RunLost.
    EndRun();
    Listener->RunLost(result.Failure);
}

void TMeasuringEngine::Keep(const TTick& tick)
{
    if (Disk)
        Disk->Add(StoreRun, tick);
    Tell(Watch.Add(tick.Time, tick.Hundredths));
    Listener->Ticked(tick);
}

void TMeasuringEngine::Tell(const std::vector<TAlarmEvent>& events)
{
    for (const TAlarmEvent& event : events) {
        if (Disk)
            Disk->AddAlarm(StoreRun, event);
        Listener->AlarmChanged(event);
    }
}

void TMeasuringEngine::Stop()
{
    EndRun();
}

void TMeasuringEngine::EndRun()
{
    if (Run) {
        // Cleared before the alarms are told, so that a Stop called by the listener does not end
        // the run twice.
        Run = false;
        const std::int64_t now = Now();
        Tell(Watch.End(now));
        if (Disk) {
            Disk->EndRun(StoreRun, now);
            Disk->Flush();
        }
    }
    Lost = false;
    Timer.SetEnabled(false);
    Bus.Close();
}

// The port is closed once the reading under way has finished, and no tick
// may send another after it.
void TMeasuringEngine::Close()
{
    EndRun();
    Bus.AwaitIdle();
    if (Disk)
        Disk->FlushAndWait();
}

// The gap is kept, tick by tick, until the port is back. The port is opened
// again only once the system lists its name: nothing else is ever opened.
void TMeasuringEngine::LookForPort(std::int64_t now)
{
    Keep({now, std::nullopt, TGapCause::PortLost});
    if (!Run || StartPending || now < NextLook)
        return;
    // Moved on before the look, so a port that is missing or fails to open is tried again after
    // the interval, not at the next tick.
    NextLook = now + LookEvery;
    if (!Describe(RunPort).Exists)
        return;
    StartPending = true;
    Bus.Start(RunPort, [this](const TLinkThread::TStartResult& result) { ResumeDone(result); });
}

void TMeasuringEngine::ResumeDone(const TLinkThread::TStartResult& result)
{
    StartPending = false;
    if (!Lost || !result.Started)
        return;  // stopped meanwhile, or not back yet: looked for again
    // The timer kept running, so the next tick reads again; the run number, the reading count and
    // the alarm watch simply go on.
    Lost = false;
    Listener->PortBack();
}
