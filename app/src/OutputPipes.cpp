#include <app/OutputPipes.h>

#if ! defined(_WIN32)
 #include <csignal>
#endif

namespace dexlin
{
#if defined(_WIN32)
void surviveOutputWithoutReader() {}
#else
namespace
{
    void brokenPipe (int) {}
} // namespace

void surviveOutputWithoutReader()
{
    // A handler that does nothing, not SIG_IGN: an ignored signal stays ignored across
    // exec, so xdg-open and the programs it starts in turn would be left writing to dead
    // pipes without the signal they expect; a handled one is back to its default there,
    // whether the child is started by posix_spawn or by the framework's fork and exec.
    struct sigaction current {};
    if (::sigaction (SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
        return;
    struct sigaction action {};
    action.sa_handler = brokenPipe;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGPIPE, &action, nullptr);
}
#endif
} // namespace dexlin
