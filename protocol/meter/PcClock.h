// The PC's clock as the program reads it for every write that carries the PC's time: one
// reading per write, so the date, time, weekday and seconds sent are of one instant. The
// reading is the wall clock (local date and time) held as UTC, so an hour shift is plain
// arithmetic whatever daylight-saving change lies in between, and the Unix seconds of it count
// the wall clock as UTC, as the meters keep it. A test fixes the reading.
#pragma once
#include <QDateTime>

QDateTime PcWallClock();

// From now on PcWallClock() gives reading; an invalid reading lets the PC's clock run again.
void FixPcWallClock(const QDateTime &reading);
