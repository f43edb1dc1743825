/*
 * Keeps one running copy of the program per folder. claim takes a non-blocking exclusive flock on
 * a lock file there. The holder binds a Unix socket beside it and runs a listener thread. A
 * process that finds the lock held connects instead, sends the knock and waits briefly for the
 * answer. On the exact knock the listener replies and posts the stored callback to the message
 * thread. The destructor empties that callback, wakes and joins the thread through a pipe, removes
 * the socket file and releases the lock.
 */
#include <app/InstanceChannel.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace dexlin
{
namespace
{
bool socketAddress (const juce::File& file, sockaddr_un& address)
{
    const auto path = file.getFullPathName().toStdString();
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    // A path that fills sun_path leaves no room for its terminating null, so it is refused; the
    // memset has already zeroed everything after it.
    if (path.size() >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

/** Waits up to `ms` for the descriptor to become readable. */
bool waitReadable (int fd, int ms)
{
    pollfd p { fd, POLLIN, 0 };
    int r;
    // A poll cut short by a signal is retried with the whole timeout again; r is 0 on timeout, so
    // only real readiness returns true.
    while ((r = ::poll (&p, 1, ms)) < 0 && errno == EINTR)
    {
    }
    return r > 0;
}

void closeFd (int& fd)
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
}
} // namespace

InstanceChannel::InstanceChannel (const juce::File& f) : folder (f) {}

InstanceChannel::~InstanceChannel()
{
    // Queued calls hold their own copy of this shared pointer; emptying the function it points to
    // makes any call still queued do nothing once this object is gone.
    if (callback != nullptr)
        *callback = nullptr;

    if (listener.joinable())
    {
        // Any byte on the pipe makes serve return, which is what the join waits for.
        const char stop = 'x';
        [[maybe_unused]] auto written = ::write (wakePipe[1], &stop, 1);
        listener.join();
    }
    closeFd (wakePipe[0]);
    closeFd (wakePipe[1]);

    // Only the process that bound the socket removes its file; a second instance never opens
    // listenFd.
    if (listenFd >= 0)
    {
        closeFd (listenFd);
        ::unlink (getSocketFile().getFullPathName().toRawUTF8());
    }
    closeFd (lockFd);
}

InstanceChannel::Role InstanceChannel::claim (std::function<void()> onAnotherStart)
{
    if (! folder.isDirectory())
    {
        folder.getParentDirectory().createDirectory();
        ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);
    }

    lockFd = ::open (getLockFile().getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Failing to open (or, below, to lock for any reason but contention) leaves this process
    // running on its own, with no channel.
    if (lockFd < 0)
        return Role::alone;

    // With LOCK_NB a held lock fails at once with EWOULDBLOCK instead of waiting; the lock lasts
    // while lockFd stays open.
    if (::flock (lockFd, LOCK_EX | LOCK_NB) != 0)
    {
        closeFd (lockFd);
        if (errno != EWOULDBLOCK)
            return Role::alone;
        tellRunningInstance();
        return Role::second;
    }

    callback = std::make_shared<std::function<void()>> (std::move (onAnotherStart));
    listen();
    return Role::first;
}

bool InstanceChannel::listen()
{
    sockaddr_un address;
    if (! socketAddress (getSocketFile(), address))
        return false;

    // The lock is ours, so a socket file left here belongs to a process that is gone.
    ::unlink (address.sun_path);

    listenFd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0)
        return false;

    // A umask of 0077 while binding leaves the socket file usable by its owner only; umask is
    // process-wide, so it is restored straight away.
    const auto oldMask = ::umask (0077);
    const bool bound = ::bind (listenFd, (const sockaddr*) &address, sizeof (address)) == 0;
    ::umask (oldMask);

    if (! bound || ::listen (listenFd, 4) != 0 || ::pipe2 (wakePipe, O_CLOEXEC) != 0)
    {
        closeFd (listenFd);
        return false;
    }

    // The thread uses listenFd, wakePipe and callback, so it must be joined before they are
    // closed, as the destructor does.
    listener = std::thread ([this] { serve(); });
    return true;
}

void InstanceChannel::serve()
{
    juce::Thread::setCurrentThreadName ("Instance channel");

    for (;;)
    {
        pollfd fds[2] = { { listenFd, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
        if (::poll (fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // A wake byte ends the loop even with a connection waiting.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;

        const int peer = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            continue;

        // Only a peer of this user can reach the socket; still, only the exact knock counts.
        char buffer[64] = {};
        size_t got = 0;
        // Reads until the knock's length has arrived, a one-second wait runs out or the peer
        // closes; one byte always stays null, so strcmp sees a terminated string, and any extra
        // bytes make it differ.
        while (got < std::strlen (knock) && waitReadable (peer, 1000))
        {
            const auto n = ::read (peer, buffer + got, sizeof (buffer) - 1 - got);
            if (n <= 0)
                break;
            got += (size_t) n;
        }

        if (std::strcmp (buffer, knock) == 0)
        {
            [[maybe_unused]] auto written = ::send (peer, answer, std::strlen (answer), MSG_NOSIGNAL);
            // The lambda copies the shared pointer, keeping the function alive until the posted
            // call has run.
            auto cb = callback;
            juce::MessageManager::callAsync ([cb] {
                if (cb != nullptr && *cb)
                    (*cb)();
            });
        }
        ::close (peer);
    }
}

void InstanceChannel::tellRunningInstance()
{
    sockaddr_un address;
    if (! socketAddress (getSocketFile(), address))
        return;

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;

    if (::connect (fd, (const sockaddr*) &address, sizeof (address)) == 0)
    {
        [[maybe_unused]] auto written = ::send (fd, knock, std::strlen (knock), MSG_NOSIGNAL);
        // Wait briefly for the answer, so the notice is on its way before this process ends.
        if (waitReadable (fd, 2000))
        {
            char reply[8];
            // The reply is read and discarded.
            [[maybe_unused]] auto n = ::read (fd, reply, sizeof (reply));
        }
    }
    ::close (fd);
}
} // namespace dexlin
