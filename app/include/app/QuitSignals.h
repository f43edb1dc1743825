#pragma once
// The terminal's Ctrl+C (SIGINT), the system's SIGTERM (as at logout) and the hang-up of the
// terminal the program was started from (SIGHUP) reach the program on its message thread, as
// a request to quit, instead of ending it where it stands.
#include <juce_events/juce_events.h>

#include <functional>

namespace dexlin
{
class QuitSignals
{
public:
    /** From now on SIGINT, SIGTERM and SIGHUP call `onSignal` on the message thread, once for
        the first of them; later ones, while that call has not returned, are let go. A hang-up
        the program was started to ignore (under nohup) stays ignored. Made and destroyed on
        the message thread, one at a time. */
    explicit QuitSignals (std::function<void()> onSignal);
    /** The handlers that were there before come back. */
    ~QuitSignals();

    /** The handlers are in place (a hang-up's, unless hang-ups are ignored). */
    bool isInstalled() const noexcept { return installed; }

    /** Makes the message loop go round once more, and, once the program is quitting, again
        each time until it ends: called after a quit asked for from inside loops of the
        program's own, which may leave the framework's outer loop asleep with the quit
        received and nothing left that could wake it. */
    void wakeLoop();

private:
    void readPipe();

    std::function<void()> callback;
    int pipeEnds[2] { -1, -1 };
    bool installed = false;
    bool handling = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
} // namespace dexlin
