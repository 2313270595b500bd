#pragma once

#include <QString>

// The manual's list of options and its SETTINGS FILE section, in roff, as
// thermometer-cli.1 holds them between its marker comments: made from the
// option table, so that the page cannot drift from the program.
QString ManualLists();
