#pragma once

#include "calibration/calibration_rules.h"
#include "sensor/sensor_id.h"
#include "sensor/temp_unit.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

class TReadingLog;

// The calibration points kept in a store, as the command line shows, keeps
// and clears them, each a sensor's: its identity (the port's stable name,
// the address and the channel) is what the store keys them by. `port` is
// the port as the person named it, for what is said; each returns the exit
// code, and says what went wrong on `err`.

// The corrections in force for the sensors, by name: none for a sensor the
// store holds none for, or when the store is missing. A store that cannot
// be read is said on `err`, and gives none; so are points that fail the
// rules, each sensor's once, and its correction is then a refused one.
std::map<std::string, TCorrection> LoadCorrections(const QString& store, const std::vector<TSensor>& sensors,
                                                   std::FILE* err, TTempUnit unit = TTempUnit::Celsius);
// "the calibration of fridge is not applied; its readings are uncorrected: ..."
std::string NotAppliedText(const std::string& sensor, const TRefusedPoint& refused, TTempUnit unit);
// Lists each sensor's points in force, with their dates and notes, and its
// correction; `every` says that the sensors are every input of the port,
// of which only those with points are listed.
int ShowCalibration(const QString& store, const std::string& port, const std::vector<TSensor>& sensors, bool every,
                    TTempUnit unit, std::FILE* out, std::FILE* err);
// Retires every point in force of the sensors: their readings are
// uncorrected from then on. No store: nothing to clear, and none is made.
int ClearCalibration(const QString& store, const std::string& port, const std::vector<TSensor>& sensors, bool every,
                     std::FILE* out, std::FILE* err);
// Whether a recording (a service's, or the window's) is reading the port
// now, into this store: RecordingNow (store/recording_watch.h), which the
// window asks too.
bool BeingRecorded(const QString& store, const std::string& port, std::int64_t now);
// Before a point is measured: the store can take it (made where there is
// none; of this version or an earlier one, writable, not held by another
// writer beyond a wait of seconds). Returns 0, or the exit code, said on
// `err`.
int CheckStoreToCalibrate(const QString& store, std::FILE* err);
// The recording's readings of the sensor over the next `seconds`, each
// written to `log` as it reaches the store (the converter's own), until the
// span is in or `stopped`. A recording that stops meanwhile gives what it
// kept.
TCalibrationSpan SpanFromRecording(const QString& store, const std::string& port, const TSensor& sensor, int seconds,
                                   TReadingLog& log, const std::function<bool()>& stopped);
// Keeps a point measured on the sensor, or says why it was refused (exit 1).
int KeepCalibrationPoint(const QString& store, const std::string& port, const TSensor& sensor,
                         const TCalibrationPoint& point, TTempUnit unit, std::FILE* out, std::FILE* err);
// The sensors the store has for the port, by the names it keeps: none when
// there is no store to read.
std::vector<TSensor> StoredSensors(const QString& store, const std::string& port);
// How a sensor is named in what is said: the port where the sensor is the
// one named after it, otherwise "freezer (COM1)".
std::string SensorOnPort(const TSensor& sensor, const std::string& port);
