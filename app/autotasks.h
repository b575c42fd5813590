#pragma once
// How many tasks of a batch to convert at once when the user leaves it to the program: enough that
// every core is busy. An encoder that spreads one picture over many threads fills the machine with
// one task; one that works on a single thread (GIF's palette, Theora, Windows Media) leaves cores
// idle that a second or third task can fill.

#include <QString>

// How many cores one task of a profile with these switches keeps busy, at most: the video encoder's
// threads, or the sound encoder's for a profile without a picture ("-threads N" says it outright).
double CoresOneTaskUses(const QString& switches);

// The number of simultaneous tasks for a machine of cores processors and a profile with these
// switches: the fewest tasks that together can keep every core busy, from 1 up to
// BatchRun::kMaxSimultaneousTasks. cores below 1 counts as 1.
int AutoSimultaneousTasks(int cores, const QString& switches);
