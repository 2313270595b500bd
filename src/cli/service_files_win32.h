#pragma once

#include <QString>
#include <QStringList>

// The files of a Windows service besides its store: the copy of the program
// it runs, and its log.

// The program a service runs: a copy of this one where every account may
// read it, since a per-user install or an unpacked zip lies in the user's
// own folder, which LocalService may not read.
QString ServiceProgramPath();
// This program copied there, over an older copy (refused while another
// service runs that one), unless it is there already; Windows' error code.
unsigned long PlaceServiceProgram();
// The copy and its folders, once no service runs it: one that another
// thermometer service still runs cannot go, and stays.
void RemoveServiceProgram();

// What the program says goes to the service's log from here on, behind a
// line that tells when and how the service started; what it reads goes
// nowhere (the store keeps it). The log is named after the service, as
// the manager names it, when that is one of ours; past 1 MiB it is moved
// aside first.
void SayToServiceLog(const QString& serviceName, const QStringList& arguments);
