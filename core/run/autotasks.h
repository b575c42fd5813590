#pragma once
// How many tasks of a batch to convert at once when the user leaves it to the program: enough that
// every core is busy. An encoder that spreads one picture over many threads fills the machine's
// cores while it encodes, yet its task leaves them idle while it starts and ends, so a second task
// runs beside it; one that works on a single thread (GIF's palette, Theora, Windows Media) leaves
// cores idle that more tasks can fill.

#include <QString>

// How many cores one task of a profile with these switches keeps busy, at most: the video encoder's
// threads, or the sound encoder's for a profile without a picture ("-threads N" says it outright).
double CoresOneTaskUses(const QString& switches);

// The number of simultaneous tasks for a machine of cores processors and a profile with these
// switches: the fewest tasks that together can keep every core busy, and two at least where there
// are two cores or more, up to BatchRun::kMaxSimultaneousTasks. cores below 1 counts as 1.
int AutoSimultaneousTasks(int cores, const QString& switches);
