#include <app/QuitSignals.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <utility>
#include <unistd.h>

#if JUCE_LINUX || JUCE_BSD
namespace dexlin
{
namespace
{
// The handler may only write to a pipe: the rest is done when the message thread reads it.
std::atomic<int> signalPipe { -1 };
// What the pipe carries besides the signals' numbers: a wake-up that is no signal.
constexpr char wakeByte = 0;
// The signals taken as a request to quit, and what handled each before.
constexpr int quitSignals[] = { SIGINT, SIGTERM, SIGHUP };
struct sigaction previous[std::size (quitSignals)] {};
bool taken[std::size (quitSignals)] {};

/** A hang-up that the program was started to ignore (nohup) is meant to leave it running. */
bool keptIgnored (int sig)
{
    struct sigaction current {};
    return sig == SIGHUP && ::sigaction (sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

extern "C" void noteQuitSignal (int sig)
{
    const auto savedErrno = errno;
    const auto fd = signalPipe.load();
    if (fd >= 0)
    {
        const auto byte = (char) sig;
        (void) ::write (fd, &byte, 1); // a full pipe already holds a signal to read
    }
    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> onSignal) : callback (std::move (onSignal))
{
    if (::pipe (pipeEnds) != 0)
        return;
    for (auto fd : pipeEnds)
    {
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
        ::fcntl (fd, F_SETFD, FD_CLOEXEC);
    }
    signalPipe = pipeEnds[1];

    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int) { readPipe(); });

    struct sigaction action {};
    action.sa_handler = noteQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed = true;
    for (size_t i = 0; i < std::size (quitSignals); ++i)
    {
        if (keptIgnored (quitSignals[i]))
            continue;
        taken[i] = ::sigaction (quitSignals[i], &action, &previous[i]) == 0;
        installed = installed && taken[i];
    }
}

QuitSignals::~QuitSignals()
{
    *alive = false;
    if (pipeEnds[0] < 0)
        return;
    for (size_t i = 0; i < std::size (quitSignals); ++i)
        if (std::exchange (taken[i], false))
            ::sigaction (quitSignals[i], &previous[i], nullptr);
    signalPipe = -1;
    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
}

void QuitSignals::readPipe()
{
    char bytes[64];
    bool signalled = false;
    for (ssize_t n; (n = ::read (pipeEnds[0], bytes, sizeof (bytes))) > 0;)
        for (ssize_t i = 0; i < n; ++i)
            signalled = signalled || bytes[i] != wakeByte;
    // Quitting, the loop is woken again each time round until it has ended (wakeLoop); a
    // signal then has nothing left to do.
    if (juce::MessageManager::getInstance()->hasStopMessageBeenSent())
    {
        wakeLoop();
        return;
    }
    if (! signalled || handling)
        return;

    // Run as a posted message, as the window's own quit request is, after whatever the
    // message thread is in the middle of.
    juce::MessageManager::callAsync ([this, stillHere = alive] {
        if (! *stillHere || handling)
            return;
        handling = true;
        if (callback)
            callback();
        if (! *stillHere)
            return;
        handling = false;
        wakeLoop();
    });
}

void QuitSignals::wakeLoop()
{
    if (pipeEnds[1] < 0)
        return;
    // A quit asked for from inside loops of the program's own run within one round of the
    // framework's loop: that loop may then count the round as having found nothing and sleep
    // until the next event, with its quit already received. No message can be posted once a
    // quit has been, not even a timer's: a byte in the pipe is that event.
    const char wake = wakeByte;
    (void) ::write (pipeEnds[1], &wake, 1);
}
} // namespace dexlin
#endif
