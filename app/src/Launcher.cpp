#include <app/Launcher.h>

#include <widgets/Alerts.h>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

extern char** environ;

namespace dexlin
{
namespace
{
std::function<bool (const juce::String&)> launchHandler;
bool missingOpenerTold = false;

/** Without an opener every help link and Show would do nothing without a word: say so,
    once a run, naming what to install. */
void tellMissingOpener()
{
    if (missingOpenerTold || ! juce::MessageManager::existsAndIsCurrentThread())
        return;
    missingOpenerTold = true;
    showAlert (AlertBox::warning (
        "Dexlin",
        "Dexlin cannot open links, files or folders: the program \"xdg-open\" is not installed.\n"
        "Please install the package \"xdg-utils\" (for example: sudo apt-get install xdg-utils) and try again.",
        false));
}

/** What the opener's exit status says went wrong; empty when it did its job. The codes
    are the ones the desktop's opener documents. */
juce::String openerFailure (int status)
{
    if (! WIFEXITED (status))
        return "the program \"xdg-open\" stopped before it had opened it.";
    switch (WEXITSTATUS (status))
    {
        case 0: return {};
        case 2: return "it does not exist.";
        case 3: return "no program on this computer is set to open it.";
        case 4: return "the program set to open it failed.";
        default: return "the program \"xdg-open\" could not open it (exit code " + juce::String (WEXITSTATUS (status)) + ").";
    }
}

/** An opener that ran but could not open leaves the user clicking at nothing: say why. */
void tellOpenerFailed (const juce::String& target, const juce::String& reason)
{
    juce::MessageManager::callAsync ([target, reason] {
        showAlert (AlertBox::warning ("Dexlin", "Dexlin could not open \"" + target + "\": " + reason, false));
    });
}
} // namespace

void setLaunchHandler (std::function<bool (const juce::String&)> handler) { launchHandler = std::move (handler); }

juce::StringArray launchCommand (const juce::String& target)
{
    return { "xdg-open", target.startsWithChar ('-') ? "./" + target : target };
}

bool launch (const juce::String& target)
{
    if (target.isEmpty())
        return false;

    if (launchHandler)
        return launchHandler (target);

    const auto command = launchCommand (target);
    std::vector<std::string> args;
    for (auto& a : command)
        args.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    pid_t pid = 0;
    if (const auto error = posix_spawnp (&pid, argv[0], nullptr, nullptr, argv.data(), environ); error != 0)
    {
        if (error == ENOENT)
            tellMissingOpener();
        return false;
    }

    // The opener normally hands over to the desktop and ends at once; reap it so it
    // leaves no zombie behind, and tell the user when it could not open the target.
    std::thread ([pid, target] {
        int status = 0;
        pid_t reaped = -1;
        while ((reaped = waitpid (pid, &status, 0)) < 0 && errno == EINTR)
        {
        }
        if (reaped == pid)
            if (const auto reason = openerFailure (status); reason.isNotEmpty())
                tellOpenerFailed (target, reason);
    }).detach();
    return true;
}

bool revealFile (const juce::File& file)
{
    const auto folder = file.isDirectory() ? file : file.getParentDirectory();
    return launch (folder.getFullPathName());
}
} // namespace dexlin
