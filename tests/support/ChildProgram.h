#pragma once
// A program started as a child process, as a user starts it: reaped once it ends, and
// killed (and reaped) if it still runs when this goes, so that nothing it holds outlives
// the test. The real program's tests and the start-up benchmark use it.
#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace dexlin::test
{
class ChildProgram
{
public:
    ChildProgram() = default;
    ~ChildProgram() { kill(); }

    /** Starts the program with these arguments; its output and errors go to `log` when one
        is given, else where this process's go. */
    bool start (const juce::String& path, const juce::File& log = {}, const juce::StringArray& arguments = {})
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        if (log != juce::File())
        {
            posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(),
                                              O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        }
        return spawn (path, actions, arguments);
    }

    /** Starts the program with its output and errors both on the descriptor `output`. */
    bool start (const juce::String& path, int output, const juce::StringArray& arguments = {})
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, output, 1);
        posix_spawn_file_actions_adddup2 (&actions, output, 2);
        return spawn (path, actions, arguments);
    }

    bool hasEnded()
    {
        if (! ended && pid > 0 && waitpid (pid, &status, WNOHANG) == pid)
            ended = true;
        return ended;
    }

    /** Waits up to `ms` for the program to end, looking every half millisecond (the
        benchmark times the end); true when it has. */
    bool waitForEnd (double ms)
    {
        const auto until = juce::Time::getMillisecondCounterHiRes() + ms;
        while (! hasEnded() && juce::Time::getMillisecondCounterHiRes() < until)
            usleep (500);
        return hasEnded();
    }

    void kill()
    {
        if (pid > 0 && ! hasEnded())
        {
            ::kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            ended = true;
        }
    }

    pid_t getPid() const noexcept { return pid; }
    /** The exit code of a program that ended on its own; -1 otherwise. */
    int getExitCode() const noexcept { return ended && WIFEXITED (status) ? WEXITSTATUS (status) : -1; }
    /** The signal that ended the program; 0 when none did (or it runs). */
    int getEndingSignal() const noexcept { return ended && WIFSIGNALED (status) ? WTERMSIG (status) : 0; }

private:
    bool spawn (const juce::String& path, posix_spawn_file_actions_t& actions, const juce::StringArray& arguments)
    {
        std::vector<std::string> words { path.toStdString() };
        for (auto& a : arguments)
            words.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back (w.data());
        argv.push_back (nullptr);
        const bool started = posix_spawn (&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
        if (! started)
            pid = -1;
        return started;
    }

    pid_t pid = -1;
    int status = 0;
    bool ended = false;
};
} // namespace dexlin::test
