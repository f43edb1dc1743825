#pragma once
// Starts the loopback feed server (tools/feedserver) on a free port over a folder of its
// own, points the update services at it and ends it again. The test writes the served
// files into the folder as it needs them.
#include <update/SiteOrigin.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dexlin::test
{
class FeedServer
{
public:
    FeedServer()
    {
        root.createDirectory();
        int fds[2];
        if (::pipe (fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 1);
        posix_spawn_file_actions_addclose (&actions, fds[0]);
        std::string program = DEXLIN_FEEDSERVER, folder = root.getFullPathName().toStdString();
        char* argv[] = { program.data(), folder.data(), nullptr };
        if (posix_spawn (&pid, argv[0], &actions, nullptr, argv, environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
        ::close (fds[1]);

        char line[64] = {};
        size_t used = 0;
        while (used < sizeof (line) - 1)
        {
            const auto n = ::read (fds[0], line + used, 1);
            if (n <= 0 || line[used] == '\n')
                break;
            ++used;
        }
        ::close (fds[0]);
        if (std::sscanf (line, "PORT %d", &port) == 1)
            useLoopbackPort (port);
    }

    ~FeedServer()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            int status = 0;
            ::waitpid (pid, &status, 0);
        }
    }

    bool isRunning() const noexcept { return pid > 0 && port > 0; }
    juce::String origin() const { return "http://127.0.0.1:" + juce::String (port); }
    juce::String address (const juce::String& path) const { return origin() + "/" + path; }

    /** Writes a served file (folders made as needed). */
    juce::File put (const juce::String& path, const juce::MemoryBlock& data) const
    {
        auto f = root.getChildFile (path);
        f.getParentDirectory().createDirectory();
        f.replaceWithData (data.getData(), data.getSize());
        return f;
    }
    juce::File put (const juce::String& path, const juce::String& text) const
    {
        return put (path, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }
    void remove (const juce::String& path) const { root.getChildFile (path).deleteFile(); }

    static juce::String softwareFeedPath() { return juce::String ("rss/") + feedPathSegment + "/Dexlin/dexlin.xml"; }

private:
    juce::TemporaryFile folderName;
    juce::File root = folderName.getFile();
    pid_t pid = -1;
    int port = 0;
};
} // namespace dexlin::test
