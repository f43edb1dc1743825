/*
 * Emulates on a POSIX system the Windows calls the serial code makes. Ports map to terminal
 * devices opened without blocking, mutexes map to a std::mutex with a condition variable and an
 * owner, and the device-setup database maps to in-memory lists. Each handle is a pointer to an
 * Object subclass, recorded in one State guarded by one lock, and each call checks both that the
 * handle is recorded and its kind before using it. The test controls register ports and setup
 * devices, arrange a single failure per function name, and read back the calls and records that
 * reached the fake driver.
 */
#include "StandInControl.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

// Thread-local, so each thread's GetLastError reports the outcome of that thread's own last call.
thread_local DWORD lastError = 0;

struct Object
{
    // The kind tag lets lookup refuse a handle of the wrong type before it is cast.
    enum class Kind { file, mutex, deviceSet, key } kind;
    explicit Object (Kind k) : kind (k) {}
    virtual ~Object() = default;
};

struct FileObject : Object
{
    FileObject() : Object (Kind::file) {}
    int fd = -1;
    std::wstring path;
    // Per-handle time-outs, set by SetCommTimeouts and read by ReadFile and WriteFile. All zeros
    // means no total time-out and no interval.
    COMMTIMEOUTS timeouts {};
};

struct MutexObject : Object
{
    MutexObject() : Object (Kind::mutex) {}
    std::mutex lock;
    std::condition_variable released;
    std::thread::id owner;
    // depth 0 means the mutex is free. A thread's repeated claims raise depth, and each release
    // lowers it.
    int depth = 0;
};

struct DeviceSetObject : Object
{
    DeviceSetObject() : Object (Kind::deviceSet) {}
    std::vector<winstandin::SetupDevice> devices;
};

struct KeyObject : Object
{
    KeyObject() : Object (Kind::key) {}
    std::optional<std::string> portName;
};

struct Port
{
    std::string ttyPath;
    // The port's DCB lives with the port, not the handle, so it outlasts close and reopen.
    // GetCommState answers with it.
    DCB state {};
    // Set while a handle to the port is open. CreateFileW uses it to refuse a second exclusive
    // open.
    bool open = false;
};

struct State
{
    std::mutex lock;
    std::map<std::wstring, Port> ports;
    std::map<std::string, DWORD> pendingFailures;
    std::map<std::string, int> calls;
    std::vector<DCB> commStates;
    std::vector<COMMTIMEOUTS> commTimeouts;
    std::vector<std::wstring> opened;
    // The handles not yet closed. A pointer outside this set is refused as an invalid handle.
    std::set<Object*> objects;
    std::vector<winstandin::SetupDevice> setupDevices;
};

State& state()
{
    static State s;
    return s;
}

/** Counts the call and answers whether a failure was asked for (setting the error). */
bool shouldFail (const char* function)
{
    auto& s = state();
    const std::lock_guard<std::mutex> l (s.lock);
    // The call is counted even when it is made to fail. A pending failure is erased once used, so
    // only the next call fails.
    ++s.calls[function];
    if (auto it = s.pendingFailures.find (function); it != s.pendingFailures.end())
    {
        lastError = it->second;
        s.pendingFailures.erase (it);
        return true;
    }
    return false;
}

template <typename T>
T* lookup (HANDLE h, Object::Kind kind)
{
    auto& s = state();
    const std::lock_guard<std::mutex> l (s.lock);
    auto* o = static_cast<Object*> (h);
    // The set is checked before o->kind is read, so a handle that was never made or is already
    // closed is never dereferenced.
    if (s.objects.count (o) == 0 || o->kind != kind)
    {
        lastError = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    return static_cast<T*> (o);
}

/** The open file behind a handle, or nullptr when the call is to fail or the handle is bad. */
FileObject* fileFor (const char* function, HANDLE h)
{
    // Checked before the handle, so a failure that was asked for hits even a valid handle.
    if (shouldFail (function))
        return nullptr;
    return lookup<FileObject> (h, Object::Kind::file);
}

HANDLE track (Object* o)
{
    auto& s = state();
    const std::lock_guard<std::mutex> l (s.lock);
    // The set takes ownership. CloseHandle removes the object and deletes it.
    s.objects.insert (o);
    return o;
}

DCB defaultState()
{
    // The line state of a newly added port, which GetCommState answers before any SetCommState:
    // 1200 baud, 7 data bits, even parity, one stop bit, RTS enabled.
    DCB d {};
    d.DCBlength = sizeof (DCB);
    d.BaudRate = 1200;
    d.fBinary = 1;
    d.fDtrControl = 1;
    d.fRtsControl = RTS_CONTROL_ENABLE;
    d.XonLim = 2048;
    d.XoffLim = 512;
    d.ByteSize = 7;
    d.Parity = EVENPARITY;
    d.StopBits = ONESTOPBIT;
    d.XonChar = 0x11;
    d.XoffChar = 0x13;
    return d;
}

int pollFor (int fd, short events, long long ms)
{
    pollfd p { fd, events, 0 };
    // The wait is clamped to the poll range. Any negative value becomes -1, which waits without
    // limit, so callers stop before passing a deadline that has already gone by.
    return ::poll (&p, 1, (int) std::clamp<long long> (ms, -1, 0x7fffffff));
}

long long msUntil (Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (t - Clock::now()).count();
}

/** A transfer's total time-out: the constant plus the multiplier per byte, none when the
    port sets both to zero. */
struct TotalTimeout
{
    // With constant 100 and multiplier 2 for a 50-byte transfer, the end lies 100 + 2*50 = 200 ms
    // after the call.
    TotalTimeout (DWORD constant, DWORD multiplier, DWORD bytes)
        : set (constant != 0 || multiplier != 0),
          end (Clock::now() + std::chrono::milliseconds ((long long) constant + (long long) multiplier * bytes))
    {
    }

    /** Milliseconds left; -1 (no end) when none is set. */
    long long left() const { return set ? msUntil (end) : -1; }

    bool set;
    Clock::time_point end;
};

/** A read or write that failed for another reason than "try again" fails the call. */
bool transferFailed (ssize_t n)
{
    // EAGAIN means the non-blocking terminal had nothing to read or no room to write, and EINTR
    // means a signal came. Both, and a return of 0, lead to waiting and trying again.
    if (n >= 0 || errno == EAGAIN || errno == EINTR)
        return false;
    lastError = ERROR_GEN_FAILURE;
    return true;
}

/** Tells the caller, where it asks, how many bytes moved, and answers the call's result. */
BOOL reportMoved (LPDWORD moved, DWORD count, BOOL result)
{
    if (moved != nullptr)
        *moved = count;
    return result;
}

/** Runs a call's body on an open port under the state's lock; FALSE (and the error
    fileFor sets) for a handle that is no open port. */
template <typename Body>
BOOL onPort (const char* function, HANDLE file, Body&& body)
{
    auto* f = fileFor (function, file);
    if (f == nullptr)
        return FALSE;
    auto& s = state();
    // The lock is taken only after fileFor returns, because fileFor locks the same non-recursive
    // mutex itself.
    const std::lock_guard<std::mutex> l (s.lock);
    return body (s, *f);
}
} // namespace

DWORD GetLastError() { return lastError; }
void SetLastError (DWORD code) { lastError = code; }

HANDLE CreateFileW (LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                    DWORD creationDisposition, DWORD, HANDLE)
{
    auto& s = state();
    {
        const std::lock_guard<std::mutex> l (s.lock);
        // The path is recorded before any failure check, so openedPaths also lists opens that
        // failed.
        s.opened.push_back (fileName);
    }
    if (shouldFail ("CreateFileW"))
        return INVALID_HANDLE_VALUE;

    std::string tty;
    {
        const std::lock_guard<std::mutex> l (s.lock);
        auto it = s.ports.find (fileName);
        // Any creation disposition other than OPEN_EXISTING is answered as if the port did not
        // exist.
        if (it == s.ports.end() || creationDisposition != OPEN_EXISTING)
        {
            lastError = ERROR_FILE_NOT_FOUND;
            return INVALID_HANDLE_VALUE;
        }
        // A port is opened by one program at a time.
        if (it->second.open && shareMode == 0)
        {
            lastError = ERROR_ACCESS_DENIED;
            return INVALID_HANDLE_VALUE;
        }
        tty = it->second.ttyPath;
    }

    // A request for write access opens the terminal read-write; otherwise it is opened read-only.
    const int flags = (desiredAccess & GENERIC_WRITE) ? O_RDWR : O_RDONLY;
    // O_NONBLOCK keeps the terminal from blocking, so ReadFile and WriteFile do their own waiting
    // with poll against the port's time-outs.
    const int fd = ::open (tty.c_str(), flags | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
    {
        lastError = errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_GEN_FAILURE;
        return INVALID_HANDLE_VALUE;
    }
    termios tio {};
    tcgetattr (fd, &tio);
    // Raw mode passes bytes through unchanged: no line editing, echo or character translation.
    cfmakeraw (&tio);
    tcsetattr (fd, TCSANOW, &tio);

    auto* f = new FileObject();
    f->fd = fd;
    f->path = fileName;
    {
        const std::lock_guard<std::mutex> l (s.lock);
        s.ports[fileName].open = true;
    }
    return track (f);
}

BOOL CloseHandle (HANDLE handle)
{
    if (shouldFail ("CloseHandle"))
        return FALSE;

    auto& s = state();
    const std::lock_guard<std::mutex> l (s.lock);
    auto* o = static_cast<Object*> (handle);
    // An unknown handle, or one already closed, erases nothing and fails with
    // ERROR_INVALID_HANDLE.
    if (s.objects.erase (o) == 0)
    {
        lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    if (o->kind == Object::Kind::file)
    {
        auto* f = static_cast<FileObject*> (o);
        ::close (f->fd);
        // Closing a file handle closes the terminal and frees the port for the next exclusive
        // open.
        if (auto it = s.ports.find (f->path); it != s.ports.end())
            it->second.open = false;
    }
    delete o;
    return TRUE;
}

BOOL GetCommState (HANDLE file, LPDCB dcb)
{
    return onPort ("GetCommState", file, [dcb] (State& s, FileObject& f) {
        *dcb = s.ports[f.path].state;
        return TRUE;
    });
}

BOOL SetCommState (HANDLE file, LPDCB dcb)
{
    return onPort ("SetCommState", file, [dcb] (State& s, FileObject& f) {
        // A DCB whose length field is not filled in is refused before anything is recorded or
        // stored.
        if (dcb->DCBlength != sizeof (DCB))
        {
            lastError = ERROR_INVALID_PARAMETER;
            return FALSE;
        }
        // The DCB is recorded for setCommStateCalls and kept as the port's state. Nothing is
        // changed on the terminal.
        s.commStates.push_back (*dcb);
        s.ports[f.path].state = *dcb;
        return TRUE;
    });
}

BOOL SetCommTimeouts (HANDLE file, LPCOMMTIMEOUTS timeouts)
{
    return onPort ("SetCommTimeouts", file, [timeouts] (State& s, FileObject& f) {
        s.commTimeouts.push_back (*timeouts);
        f.timeouts = *timeouts;
        return TRUE;
    });
}

BOOL ClearCommError (HANDLE file, LPDWORD errors, LPCOMSTAT stat)
{
    auto* f = fileFor ("ClearCommError", file);
    if (f == nullptr)
        return FALSE;
    int waiting = 0;
    // FIONREAD gives the number of bytes waiting in the terminal's input queue, which becomes the
    // queue length. The error flags are always reported as 0.
    if (::ioctl (f->fd, FIONREAD, &waiting) != 0)
    {
        lastError = ERROR_GEN_FAILURE;
        return FALSE;
    }
    if (errors != nullptr)
        *errors = 0;
    if (stat != nullptr)
        *stat = COMSTAT { 0, (DWORD) waiting, 0 };
    return TRUE;
}

// Reads as the driver does under the port's time-outs: an interval of all ones with no
// total answers at once; otherwise until the count is in, the total time-out passes, or
// (with an interval) the line stays silent that long after a byte.
BOOL ReadFile (HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED)
{
    // Zeroed first, so a call that fails before the loop still reports 0 bytes.
    if (read != nullptr)
        *read = 0;
    auto* f = fileFor ("ReadFile", file);
    if (f == nullptr)
        return FALSE;

    const auto t = f->timeouts;
    const TotalTimeout total (t.ReadTotalTimeoutConstant, t.ReadTotalTimeoutMultiplier, toRead);
    // Interval MAXDWORD with both totals 0 means return whatever is waiting, even nothing.
    const bool immediate = t.ReadIntervalTimeout == MAXDWORD && ! total.set;
    const bool hasInterval = t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD;

    auto* out = static_cast<BYTE*> (buffer);
    DWORD got = 0;
    auto lastByte = Clock::now();
    while (got < toRead)
    {
        const auto n = ::read (f->fd, out + got, toRead - got);
        if (n > 0)
        {
            got += (DWORD) n;
            lastByte = Clock::now();
            continue;
        }
        if (transferFailed (n))
            return reportMoved (read, got, FALSE);
        if (immediate)
            break;

        // With interval 50 and no total, wait stays -1 until the first byte comes, so poll waits
        // without limit. After a byte, wait becomes 50 minus the ms since that byte, and once it
        // reaches 0 or below the loop stops. With all time-outs 0, neither break applies and the
        // call returns only when toRead bytes are in.
        long long wait = total.left();
        if (hasInterval && got > 0)
        {
            const auto intervalLeft = (long long) t.ReadIntervalTimeout
                                    - std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - lastByte).count();
            wait = wait < 0 ? intervalLeft : std::min (wait, intervalLeft);
        }
        // A total that has run out, a spent interval after a byte, or exactly 0 ms left ends the
        // read with what has arrived.
        if (wait == 0 || (wait < 0 && (total.set || (hasInterval && got > 0))))
            break;
        pollFor (f->fd, POLLIN, wait);
    }
    return reportMoved (read, got, TRUE);
}

BOOL WriteFile (HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED)
{
    if (written != nullptr)
        *written = 0;
    auto* f = fileFor ("WriteFile", file);
    if (f == nullptr)
        return FALSE;

    const TotalTimeout total (f->timeouts.WriteTotalTimeoutConstant, f->timeouts.WriteTotalTimeoutMultiplier, toWrite);

    const auto* in = static_cast<const BYTE*> (buffer);
    DWORD done = 0;
    while (done < toWrite)
    {
        const auto n = ::write (f->fd, in + done, toWrite - done);
        if (n > 0)
        {
            done += (DWORD) n;
            continue;
        }
        if (transferFailed (n))
            return reportMoved (written, done, FALSE);
        const long long wait = total.left();
        // Without a total time-out, the write waits for room as long as it takes.
        if (total.set && wait <= 0)
            break;
        pollFor (f->fd, POLLOUT, wait);
    }
    return reportMoved (written, done, TRUE);
}

BOOL FlushFileBuffers (HANDLE file)
{
    auto* f = fileFor ("FlushFileBuffers", file);
    if (f == nullptr)
        return FALSE;
    ::tcdrain (f->fd);
    // Answers TRUE whatever tcdrain returns. tcdrain waits until the terminal has sent its output.
    return TRUE;
}

HANDLE CreateMutexW (LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR)
{
    if (shouldFail ("CreateMutexW"))
        return nullptr;
    auto* m = new MutexObject();
    // A creating thread that asks for initial ownership holds the mutex once, as if it had claimed
    // it.
    if (initialOwner)
    {
        m->owner = std::this_thread::get_id();
        m->depth = 1;
    }
    return track (m);
}

// Windows mutexes belong to the thread that claims them and may be claimed again by it.
DWORD WaitForSingleObject (HANDLE handle, DWORD milliseconds)
{
    if (shouldFail ("WaitForSingleObject"))
        return WAIT_FAILED;
    auto* m = lookup<MutexObject> (handle, Object::Kind::mutex);
    if (m == nullptr)
        return WAIT_FAILED;

    std::unique_lock<std::mutex> l (m->lock);
    const auto me = std::this_thread::get_id();
    // Returns once the mutex is free or already held by this thread. The milliseconds argument has
    // no effect here, so no time-out result is ever given.
    m->released.wait (l, [&] { return m->depth == 0 || m->owner == me; });
    m->owner = me;
    ++m->depth;
    return WAIT_OBJECT_0;
}

BOOL ReleaseMutex (HANDLE handle)
{
    if (shouldFail ("ReleaseMutex"))
        return FALSE;
    auto* m = lookup<MutexObject> (handle, Object::Kind::mutex);
    if (m == nullptr)
        return FALSE;

    std::unique_lock<std::mutex> l (m->lock);
    // Only the owning thread may release. A free mutex, or one held by another thread, gives
    // ERROR_NOT_OWNER.
    if (m->depth == 0 || m->owner != std::this_thread::get_id())
    {
        lastError = ERROR_NOT_OWNER;
        return FALSE;
    }
    if (--m->depth == 0)
    {
        m->owner = {};
        // The last release clears the owner and wakes the waiters. The lock is dropped first, so a
        // woken thread can take it at once.
        l.unlock();
        m->released.notify_all();
    }
    return TRUE;
}

// ---- device setup and registry

namespace
{
bool sameGuid (const GUID& a, const GUID& b) { return std::memcmp (&a, &b, sizeof (GUID)) == 0; }

/** Copies a stored value into a caller's buffer the way the registry does. */
bool copyValue (const std::string& value, BYTE* buffer, DWORD size, DWORD& reported)
{
    // The full size is always reported, even when it does not fit, so a caller can learn the size
    // it needs. For example, "COM3" with its zero is 5 bytes; offered 4, the copy fails and
    // reports 5.
    reported = (DWORD) value.size();
    if (value.size() > size)
        return false;
    if (! value.empty()) // a size query may hand no buffer at all
        std::memcpy (buffer, value.data(), value.size());
    return true;
}
} // namespace

HDEVINFO SetupDiGetClassDevsA (const GUID* classGuid, PCSTR, HWND, DWORD flags)
{
    if (shouldFail ("SetupDiGetClassDevsA"))
        return INVALID_HANDLE_VALUE;
    auto* set = new DeviceSetObject();
    {
        auto& s = state();
        const std::lock_guard<std::mutex> l (s.lock);
        // The set copies the matching devices as they are at this call, so a later setSetupDevices
        // leaves a set already made unchanged. A null class matches every device; devices that are
        // not present are taken only when DIGCF_PRESENT is not asked for.
        for (const auto& d : s.setupDevices)
            if ((classGuid == nullptr || sameGuid (d.classGuid, *classGuid))
                && (d.present || (flags & DIGCF_PRESENT) == 0))
                set->devices.push_back (d);
    }
    return track (set);
}

BOOL SetupDiEnumDeviceInfo (HDEVINFO set, DWORD memberIndex, PSP_DEVINFO_DATA data)
{
    auto* d = lookup<DeviceSetObject> (set, Object::Kind::deviceSet);
    if (d == nullptr)
        return FALSE;
    // The caller must set cbSize for each call.
    if (data == nullptr || data->cbSize != sizeof (SP_DEVINFO_DATA))
    {
        lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    if (memberIndex >= d->devices.size())
    {
        lastError = ERROR_NO_MORE_ITEMS;
        return FALSE;
    }
    data->ClassGuid = d->devices[memberIndex].classGuid;
    // The member index serves as DevInst, which the key and property calls use to find the device
    // again.
    data->DevInst = memberIndex;
    return TRUE;
}

HKEY SetupDiOpenDevRegKey (HDEVINFO set, PSP_DEVINFO_DATA data, DWORD, DWORD, DWORD, REGSAM)
{
    if (shouldFail ("SetupDiOpenDevRegKey"))
        return INVALID_HANDLE_VALUE;
    auto* d = lookup<DeviceSetObject> (set, Object::Kind::deviceSet);
    if (d == nullptr || data == nullptr || data->DevInst >= d->devices.size())
        return INVALID_HANDLE_VALUE;
    auto* key = new KeyObject();
    // The key holds its own copy of the device's port name.
    key->portName = d->devices[data->DevInst].portName;
    return track (key);
}

LONG RegQueryValueExA (HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    auto* k = lookup<KeyObject> (key, Object::Kind::key);
    if (k == nullptr)
        return ERROR_INVALID_HANDLE;
    // Only the "PortName" value exists. A device without one answers ERROR_FILE_NOT_FOUND.
    if (std::strcmp (valueName, "PortName") != 0 || ! k->portName)
        return ERROR_FILE_NOT_FOUND;
    if (type != nullptr)
        *type = 1; // a text
    DWORD reported = 0;
    // A null size pointer means an offered size of 0, so any non-empty name answers
    // ERROR_MORE_DATA.
    const bool fits = copyValue (*k->portName, data, dataSize != nullptr ? *dataSize : 0, reported);
    if (dataSize != nullptr)
        *dataSize = reported;
    return fits ? ERROR_SUCCESS : ERROR_MORE_DATA;
}

LONG RegCloseKey (HKEY key)
{
    // The kind check keeps RegCloseKey from closing file, mutex or device-set handles.
    if (lookup<KeyObject> (key, Object::Kind::key) == nullptr)
        return ERROR_INVALID_HANDLE;
    CloseHandle (key);
    return ERROR_SUCCESS;
}

BOOL SetupDiGetDeviceRegistryPropertyA (HDEVINFO set, PSP_DEVINFO_DATA data, DWORD property,
                                        PDWORD regType, PBYTE buffer, DWORD bufferSize, PDWORD requiredSize)
{
    auto* d = lookup<DeviceSetObject> (set, Object::Kind::deviceSet);
    if (d == nullptr || data == nullptr || data->DevInst >= d->devices.size())
        return FALSE;
    const auto& device = d->devices[data->DevInst];
    // Only the friendly name and the hardware IDs are kept. Any other property, or one the device
    // lacks, fails with ERROR_INVALID_PARAMETER.
    const auto& value = property == SPDRP_FRIENDLYNAME ? device.friendlyName
                      : property == SPDRP_HARDWAREID   ? device.hardwareIds
                                                       : std::optional<std::string>();
    if (! value)
    {
        lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    if (regType != nullptr)
        *regType = property == SPDRP_HARDWAREID ? 7 : 1;
    DWORD reported = 0;
    const bool fits = copyValue (*value, buffer, bufferSize, reported);
    if (requiredSize != nullptr)
        *requiredSize = reported;
    // As with the registry, a buffer too small still reports the needed size through requiredSize.
    if (! fits)
        lastError = ERROR_INSUFFICIENT_BUFFER;
    return fits ? TRUE : FALSE;
}

BOOL SetupDiDestroyDeviceInfoList (HDEVINFO set)
{
    if (lookup<DeviceSetObject> (set, Object::Kind::deviceSet) == nullptr)
        return FALSE;
    return CloseHandle (set);
}

// ---- test controls

namespace winstandin
{
void addPort (const std::wstring& devicePath, const std::string& ttyPath)
{
    auto& s = state();
    const std::lock_guard<std::mutex> l (s.lock);
    // Adding a path again replaces its entry, resetting the line state to the default and the open
    // flag to false.
    s.ports[devicePath] = Port { ttyPath, defaultState(), false };
}

void removePort (const std::wstring& devicePath)
{
    auto& s = state();
    const std::lock_guard<std::mutex> l (s.lock);
    s.ports.erase (devicePath);
}

void failNextCall (const std::string& function, DWORD errorCode)
{
    auto& s = state();
    const std::lock_guard<std::mutex> l (s.lock);
    s.pendingFailures[function] = errorCode;
}

void reset()
{
    auto& s = state();
    const std::lock_guard<std::mutex> l (s.lock);
    // Ports and live handles stay, so openHandleCount still counts handles left open from earlier.
    s.pendingFailures.clear();
    s.calls.clear();
    s.commStates.clear();
    s.commTimeouts.clear();
    s.opened.clear();
    s.setupDevices.clear();
}

std::vector<DCB> setCommStateCalls()
{
    auto& s = state();
    const std::lock_guard<std::mutex> l (s.lock);
    return s.commStates;
}

std::vector<COMMTIMEOUTS> setCommTimeoutsCalls()
{
    auto& s = state();
    const std::lock_guard<std::mutex> l (s.lock);
    return s.commTimeouts;
}

std::vector<std::wstring> openedPaths()
{
    auto& s = state();
    const std::lock_guard<std::mutex> l (s.lock);
    return s.opened;
}

int callCount (const std::string& function)
{
    auto& s = state();
    const std::lock_guard<std::mutex> l (s.lock);
    auto it = s.calls.find (function);
    return it == s.calls.end() ? 0 : it->second;
}

DCB deviceState (const std::wstring& devicePath)
{
    auto& s = state();
    const std::lock_guard<std::mutex> l (s.lock);
    auto it = s.ports.find (devicePath);
    return it == s.ports.end() ? DCB {} : it->second.state;
}

int openHandleCount()
{
    auto& s = state();
    const std::lock_guard<std::mutex> l (s.lock);
    return (int) s.objects.size();
}

const GUID& portsClassGuid()
{
    // The same value as the ports class that enumerateSerialPorts asks for, so devices made by
    // port are found by it.
    static const GUID guid { 0x4D36E978, 0xE325, 0x11CE, { 0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18 } };
    return guid;
}

SetupDevice port (const std::string& name, std::optional<std::string> friendly,
                  std::optional<std::vector<std::string>> hardwareIds)
{
    SetupDevice d;
    d.classGuid = portsClassGuid();
    // Every text is stored with its terminating zero, as the registry keeps it.
    d.portName = name + '\0';
    if (friendly)
        d.friendlyName = *friendly + '\0';
    if (hardwareIds)
    {
        std::string multi;
        for (const auto& id : *hardwareIds)
            multi += id + '\0';
        // Each ID ends with a zero, and the list ends with one more. For example, {"A","B"}
        // becomes "A\0B\0\0", 5 bytes.
        d.hardwareIds = multi + '\0';
    }
    return d;
}

void setSetupDevices (std::vector<SetupDevice> devices)
{
    auto& s = state();
    const std::lock_guard<std::mutex> l (s.lock);
    // Applies to device sets made after this call; sets already made keep their own copies.
    s.setupDevices = std::move (devices);
}
} // namespace winstandin
