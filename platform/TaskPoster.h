// TaskPoster: runs work later from the event loop. The main window (TForm1)
// implements it; the VX+ engine goes on with a long macro replay in slices
// this way, so that the window paints and takes input in between.
#pragma once

#include <functional>

class TaskPoster {
public:
    virtual ~TaskPoster() = default;

    // Runs task later from the event loop, after the events waiting now.
    // False when no task can be posted; the task is then not run, and the
    // caller does its work at once. The Qt window:
    // QTimer::singleShot(0, this, task).
    virtual bool postTask(std::function<void()> task) = 0;
};
