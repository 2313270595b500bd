#pragma once

#include "sensor/sensor_id.h"

#include <QString>

#include <map>
#include <vector>

// The settings file that --settings names, in the window's INI format: a
// key for each option a recording takes ([record], [alarm], [sensors],
// [mqtt], [http], [textfile]), read strictly, since a service started from it
// runs unattended. An unknown section or key, a password written into the
// file, a value too long, or a file too big is refused, naming the file, the
// section and the key; the keys the window keeps for itself are known and
// left be, so that a copy of the window's own file will do. Relative paths
// are taken from the file's folder. An empty value counts as not given.
struct TSettingsValues {
    // The values, by the long name of their option, as the option would take
    // them.
    std::map<QString, QString> Values;
    // The [sensors] section, a sensor a line ("0x6A-2=freezer"), in the
    // order of their inputs; HasSensors when it names any.
    std::vector<TSensorPick> Sensors;
    bool HasSensors = false;
    QString Error;  // "FILE: [section] key: what is wrong"; empty: read
};

constexpr qint64 SettingsFileMost = 64 * 1024;  // bytes
constexpr int SettingsValueMost = 4096;         // characters

TSettingsValues ReadSettingsValues(const QString& path);

// "FILE: [section] key", where an option's value in the file is kept.
QString SettingsPlace(const QString& path, const QString& option);
