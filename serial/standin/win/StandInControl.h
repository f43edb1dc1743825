#pragma once
// Test controls of the Windows stand-in: which devices exist, what reached the driver, and
// which call should fail next with which error code.

#include "windows_standin.h"

#include <optional>
#include <string>
#include <vector>

namespace winstandin
{
/** Makes devicePath (as CreateFileW sees it, e.g. L"\\\\.\\COM5") open the terminal ttyPath. */
void addPort (const std::wstring& devicePath, const std::string& ttyPath);
void removePort (const std::wstring& devicePath);

/** Makes the next call of the named function (e.g. "SetCommState") fail with the code. */
void failNextCall (const std::string& function, DWORD errorCode);

/** Forgets recorded calls, pending failures and setup devices; ports stay. */
void reset();

/** Every DCB handed to SetCommState, every record handed to SetCommTimeouts, in order. */
std::vector<DCB> setCommStateCalls();
std::vector<COMMTIMEOUTS> setCommTimeoutsCalls();
std::vector<std::wstring> openedPaths();
int callCount (const std::string& function);

/** The line state a device holds now (what GetCommState answers). */
DCB deviceState (const std::wstring& devicePath);

/** Handles (files, mutexes, device sets, keys) not yet closed. */
int openHandleCount();

/** One entry of the device-setup database. Texts are the raw bytes the registry holds, so a
    test can give a value without its terminating zero or with a reported length of 0. */
struct SetupDevice
{
    GUID classGuid;
    bool present = true;
    std::optional<std::string> portName;    // registry value "PortName"
    std::optional<std::string> friendlyName; // property 12
    std::optional<std::string> hardwareIds;  // property 1, texts each ended by a zero byte
};

const GUID& portsClassGuid();

/** A present port with zero-terminated texts; empty optional texts are left out. */
SetupDevice port (const std::string& name, std::optional<std::string> friendly = {},
                  std::optional<std::vector<std::string>> hardwareIds = {});

void setSetupDevices (std::vector<SetupDevice> devices);
} // namespace winstandin
