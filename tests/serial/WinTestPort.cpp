#include "StandInControl.h"
#include "TestPort.h"

namespace
{
struct WinTestPort : serialtest::TestPort
{
    WinTestPort()
    {
        static int next = 10;
        name = "COM" + std::to_string (next++);
        devicePath = L"\\\\.\\" + std::wstring (name.begin(), name.end());
        winstandin::addPort (devicePath, pty.path);
    }
    ~WinTestPort() override { winstandin::removePort (devicePath); }

    std::wstring devicePath;
};
} // namespace

std::unique_ptr<serialtest::TestPort> serialtest::makeTestPort()
{
    return std::make_unique<WinTestPort>();
}
