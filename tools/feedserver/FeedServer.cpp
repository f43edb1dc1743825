// The loopback stand-in for the maker's web site: a small HTTP/1.0 server on 127.0.0.1
// that serves the files of one folder, with a few path prefixes that make it misbehave
// the ways a real site or network can. Tests start it, read the port it chose from its
// first line of output ("PORT <n>") and write the served files as they need them.
//
//   feedserver <folder> [lifetime seconds]
//
// Paths (<rest> names a file under the folder):
//   /<rest>                  the file with its length; 404 when it does not exist
//   /nolength/<rest>         the file without a length, ended by closing the connection
//   /throttle/<rest>         the file with its length, 256 bytes every 100 ms
//   /truncate/<rest>         announces the whole length, sends half, then closes
//   /redirect/<target>       302 to <target> when it holds "://" or starts with "file:",
//                            else to "/<target>" on this server
//   /silent/<rest>           reads the request and never answers
//   /<rest> with <rest>.silent in the folder (and no <rest>): never answers either, so a
//                            fixed address (a feed's) can be made silent
//   /status/<code>/<rest>    answers with that status and the file (or a short text)
//   /held/<rest>             the file with its length once <rest>.held is gone from the
//                            folder, so that a test decides when a download ends
//
// It ends by itself when the process that started it goes away or its lifetime (120 s
// unless given) is over, so a crashed test never leaves it behind.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace
{
std::string root;

bool sendAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto n = ::send (fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= (size_t) n;
    }
    return true;
}

bool sendText (int fd, const std::string& s) { return sendAll (fd, s.data(), s.size()); }

bool readFile (const std::string& rest, std::string& out)
{
    // One folder and nothing outside it.
    if (rest.empty() || rest.find ("..") != std::string::npos || rest[0] == '/')
        return false;
    std::ifstream in (root + "/" + rest, std::ios::binary);
    if (! in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

std::string header (int status, const char* reason, long long length, const std::string& extra = {})
{
    std::string h = "HTTP/1.0 " + std::to_string (status) + " " + reason + "\r\n";
    if (length >= 0)
        h += "Content-Length: " + std::to_string (length) + "\r\n";
    h += extra;
    h += "Connection: close\r\n\r\n";
    return h;
}

bool startsWith (const std::string& s, const char* prefix) { return s.rfind (prefix, 0) == 0; }

void serve (int fd)
{
    std::string request;
    char buffer[2048];
    while (request.find ("\r\n\r\n") == std::string::npos && request.size() < 16384)
    {
        const auto n = ::recv (fd, buffer, sizeof (buffer), 0);
        if (n <= 0)
        {
            ::close (fd);
            return;
        }
        request.append (buffer, (size_t) n);
    }

    std::string path;
    {
        std::istringstream line (request);
        std::string method;
        line >> method >> path;
    }
    if (const auto q = path.find ('?'); q != std::string::npos)
        path.resize (q);
    path = path.empty() ? std::string() : path.substr (1);

    std::string body;
    const auto notFound = [&] {
        const std::string page = "<html><body>404 Not Found</body></html>";
        sendText (fd, header (404, "Not Found", (long long) page.size(), "Content-Type: text/html\r\n") + page);
    };

    if (startsWith (path, "nolength/"))
    {
        if (readFile (path.substr (9), body))
            sendText (fd, header (200, "OK", -1) + body);
        else
            notFound();
    }
    else if (startsWith (path, "throttle/"))
    {
        if (readFile (path.substr (9), body))
        {
            bool ok = sendText (fd, header (200, "OK", (long long) body.size()));
            for (size_t at = 0; ok && at < body.size(); at += 256)
            {
                ok = sendAll (fd, body.data() + at, std::min<size_t> (256, body.size() - at));
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
            }
        }
        else
            notFound();
    }
    else if (startsWith (path, "held/"))
    {
        std::ifstream marker;
        while ((marker = std::ifstream (root + "/" + path.substr (5) + ".held")).is_open())
        {
            marker.close();
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        if (readFile (path.substr (5), body))
            sendText (fd, header (200, "OK", (long long) body.size()) + body);
        else
            notFound();
    }
    else if (startsWith (path, "truncate/"))
    {
        if (readFile (path.substr (9), body))
            sendText (fd, header (200, "OK", (long long) body.size()) + body.substr (0, body.size() / 2));
        else
            notFound();
    }
    else if (startsWith (path, "redirect/"))
    {
        auto target = path.substr (9);
        if (target.find ("://") == std::string::npos && ! startsWith (target, "file:"))
            target = "/" + target;
        sendText (fd, header (302, "Found", 0, "Location: " + target + "\r\n"));
    }
    else if (startsWith (path, "silent/") || (! readFile (path, body) && readFile (path + ".silent", body)))
    {
        // Holds the connection open without a byte until the client gives up.
        while (::recv (fd, buffer, sizeof (buffer), 0) > 0)
        {
        }
    }
    else if (startsWith (path, "status/"))
    {
        const auto code = std::atoi (path.c_str() + 7);
        const auto slash = path.find ('/', 7);
        if (slash == std::string::npos || ! readFile (path.substr (slash + 1), body))
            body = "status " + std::to_string (code);
        sendText (fd, header (code, "Status", (long long) body.size()) + body);
    }
    else if (readFile (path, body))
        sendText (fd, header (200, "OK", (long long) body.size()) + body);
    else
        notFound();

    ::shutdown (fd, SHUT_WR);
    ::close (fd);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: feedserver <folder> [lifetime seconds]\n");
        return 2;
    }
    root = argv[1];
    const int lifetime = argc > 2 ? std::atoi (argv[2]) : 120;

    const int listener = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = 0; // a free port, told on the first line of output
    socklen_t length = sizeof (address);
    if (listener < 0 || ::bind (listener, (sockaddr*) &address, sizeof (address)) != 0 || ::listen (listener, 64) != 0
        || ::getsockname (listener, (sockaddr*) &address, &length) != 0)
    {
        std::perror ("feedserver");
        return 1;
    }
    std::printf ("PORT %d\n", ntohs (address.sin_port));
    std::fflush (stdout);

    const auto parent = ::getppid();
    std::thread ([parent, lifetime] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (lifetime);
        while (::getppid() == parent && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
        std::_Exit (0);
    }).detach();

    for (;;)
    {
        const int fd = ::accept (listener, nullptr, nullptr);
        if (fd >= 0)
            std::thread (serve, fd).detach();
    }
}
