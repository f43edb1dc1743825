/*
 * Declares Win32-shaped type aliases, constants, records and function signatures for serial ports,
 * named mutexes, device enumeration and registry reads. A port is opened with CreateFileW,
 * configured through a DCB read by GetCommState and written back by SetCommState and
 * SetCommTimeouts, used with ReadFile, WriteFile and ClearCommError, and released with
 * CloseHandle. Device listing walks a SetupDiGetClassDevsA set by index, reads each member's
 * properties and registry values, then frees the keys and the set. In the Win32 convention a
 * failing call says so through its return value and leaves the reason for GetLastError.
 */
#pragma once
// A small stand-in for the Windows communications, mutex, device-setup and registry calls
// that the Windows serial implementation and listing make, so that both build and run on
// machines without Windows. Ports are backed by pseudo-terminals; the device-setup database
// is a list that tests fill. Only what those two sources use is here.

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG_PTR = std::uintptr_t;
using HANDLE = void*;
using HWND = void*;
using HKEY = void*;
using HDEVINFO = void*;
using REGSAM = DWORD;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using LPBYTE = BYTE*;
using PBYTE = BYTE*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPCWSTR = const wchar_t*;
using LPCSTR = const char*;
using PCSTR = const char*;

#ifndef TRUE
 #define TRUE 1
 #define FALSE 0
#endif

// All bits set, not null: in the Win32 convention CreateFileW signals failure with this value, so
// its result must be compared with it rather than with nullptr.
#define INVALID_HANDLE_VALUE ((HANDLE) (std::intptr_t) -1)
#define INFINITE 0xFFFFFFFFu
#define MAXDWORD 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_FAILED 0xFFFFFFFFu

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define OPEN_EXISTING 3u
#define FILE_ATTRIBUTE_NORMAL 0x80u

// Unsuffixed, unlike the other codes, because it is compared with the LONG that RegQueryValueExA
// returns; the rest are DWORD codes as GetLastError gives them.
#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_GEN_FAILURE 31u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_INSUFFICIENT_BUFFER 122u
// In the Win32 convention a short buffer gives ERROR_MORE_DATA from the registry query but
// ERROR_INSUFFICIENT_BUFFER from the property query.
#define ERROR_MORE_DATA 234u
#define ERROR_NO_MORE_ITEMS 259u
#define ERROR_NOT_OWNER 288u

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2
#define RTS_CONTROL_DISABLE 0
#define RTS_CONTROL_ENABLE 1
#define RTS_CONTROL_HANDSHAKE 2

// Only declared, so these records cannot be built here and callers pass null for them.
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

/** Line state of a port; 28 bytes like the driver's record. */
struct DCB
{
    DWORD DCBlength;
    DWORD BaudRate;
    // The fourteen flag fields add up to 1+1+1+1+2+1+1+1+1+1+1+2+1+17 = 32 bits, exactly one
    // DWORD.
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
using LPDCB = DCB*;
// Three DWORDs (12), three WORDs (18), three BYTEs (21) and five chars (26), then the last WORD at
// offset 26, give 28 with no padding; adding, removing or resizing a field breaks the build here.
static_assert (sizeof (DCB) == 28, "DCB must keep the driver's size");

struct COMMTIMEOUTS
{
    // In the Win32 convention times are milliseconds and a total limit is multiplier × bytes +
    // constant, so a multiplier of 10 for 100 bytes plus a constant of 50 allows 1050 ms.
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

struct COMSTAT
{
    DWORD fFlags;
    DWORD cbInQue;
    DWORD cbOutQue;
};
using LPCOMSTAT = COMSTAT*;

DWORD GetLastError();
void SetLastError (DWORD code);

HANDLE CreateFileW (LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                    LPSECURITY_ATTRIBUTES security, DWORD creationDisposition,
                    DWORD flagsAndAttributes, HANDLE templateFile);
BOOL CloseHandle (HANDLE handle);
BOOL GetCommState (HANDLE file, LPDCB dcb);
BOOL SetCommState (HANDLE file, LPDCB dcb);
BOOL SetCommTimeouts (HANDLE file, LPCOMMTIMEOUTS timeouts);
BOOL ClearCommError (HANDLE file, LPDWORD errors, LPCOMSTAT stat);
// The byte count comes back through read or written; as OVERLAPPED is incomplete, only synchronous
// calls with a null pointer fit.
BOOL ReadFile (HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile (HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
BOOL FlushFileBuffers (HANDLE file);

// A mutex is used by CreateMutexW, then WaitForSingleObject until WAIT_OBJECT_0, then ReleaseMutex
// by the owner; releasing without owning is what ERROR_NOT_OWNER names.
HANDLE CreateMutexW (LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCWSTR name);
DWORD WaitForSingleObject (HANDLE handle, DWORD milliseconds);
BOOL ReleaseMutex (HANDLE mutex);

// Device setup and registry.
struct GUID
{
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};

struct SP_DEVINFO_DATA
{
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;

#define DIGCF_PRESENT 0x00000002u
#define DICS_FLAG_GLOBAL 0x00000001u
#define DIREG_DEV 0x00000001u
#define KEY_READ 0x20019u
#define SPDRP_HARDWAREID 0x00000001u
#define SPDRP_FRIENDLYNAME 0x0000000Cu

HDEVINFO SetupDiGetClassDevsA (const GUID* classGuid, PCSTR enumerator, HWND parent, DWORD flags);
BOOL SetupDiEnumDeviceInfo (HDEVINFO set, DWORD memberIndex, PSP_DEVINFO_DATA data);
HKEY SetupDiOpenDevRegKey (HDEVINFO set, PSP_DEVINFO_DATA data, DWORD scope, DWORD hwProfile,
                           DWORD keyType, REGSAM access);
// In the Win32 convention a call with a null or too small buffer fails and reports the needed size
// in requiredSize, and a second call with that size reads the value.
BOOL SetupDiGetDeviceRegistryPropertyA (HDEVINFO set, PSP_DEVINFO_DATA data, DWORD property,
                                        PDWORD propertyRegType, PBYTE buffer, DWORD bufferSize,
                                        PDWORD requiredSize);
BOOL SetupDiDestroyDeviceInfoList (HDEVINFO set);
LONG RegQueryValueExA (HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                       LPDWORD dataSize);
LONG RegCloseKey (HKEY key);
