#pragma once
// The window program from its command line to its end. A start while a window keeps the user's list
// hands its command line to that window and ends at once; otherwise this process opens the window
// and adds what later starts hand over, as if it had been given at start-up.

#include "core/tasks/startrequest.h"

#include <QString>
#include <QStringList>

#include <functional>

class Desktop;
class TMainForm;

// appDir: the program folder; args: the command line without the program name. opened runs once the
// window is shown. Returns the process's exit status: 0 after the window closed or the hand-over,
// 1 when another Reelwright keeps the list and this one cannot add to it (the user has been told).
int RunWindowProgram(const QString& appDir, const QStringList& args, Desktop* desktop,
                     const std::function<void(TMainForm&)>& opened = {});
