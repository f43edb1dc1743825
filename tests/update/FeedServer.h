#pragma once
// Starts the loopback feed server (tools/feedserver) on a free port over a folder of its
// own, points the update services at it and ends it again. The test writes the served
// files into the folder as it needs them.
#include <update/SiteOrigin.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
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
    int getPort() const noexcept { return port; }

    /** A loopback port nothing listens on: a connection to it is refused. */
    static int closedPort()
    {
        const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (a);
        int found = 0;
        if (fd >= 0 && ::bind (fd, (sockaddr*) &a, sizeof (a)) == 0 && ::getsockname (fd, (sockaddr*) &a, &length) == 0)
            found = ntohs (a.sin_port);
        if (fd >= 0)
            ::close (fd);
        return found;
    }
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
    /** The address of this served path accepts the request and never answers. */
    void silence (const juce::String& path) const
    {
        remove (path);
        put (path + ".silent", "silent");
    }

    /** The address "held/" + path answers only once release (path) was called. */
    void hold (const juce::String& path) const { put (path + ".held", "held"); }
    void release (const juce::String& path) const { remove (path + ".held"); }

    static juce::String softwareFeedPath() { return juce::String ("rss/") + feedPathSegment + "/Dexlin/dexlin.xml"; }

private:
    juce::TemporaryFile folderName;
    juce::File root = folderName.getFile();
    pid_t pid = -1;
    int port = 0;
};
} // namespace dexlin::test
