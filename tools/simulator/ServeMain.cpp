// Serves one simulated device family on a pseudo-terminal for manual runs:
//
//   dexlin_device_sim_serve <family> [link-path] [--sink] [--paced] [--mark1] [--firmware 16|19|22]
//
// The device appears as a serial port at link-path (default /tmp/ttyDEXLIN); the program
// lists it when serial ports are included (the RV2 and the utility device). Every frame
// received is printed with its arrival time; Ctrl-C (or SIGTERM) stops the server.
// --paced makes the line as slow as a 9600-baud line both ways (960 bytes per second).
// The Halvex III is a Mark II on firmware 22.00 unless --mark1 makes it a Mark I (512
// presets) and --firmware gives another version (16: 16.05, 19: 19.02, 22: 22.00).
#include <simulator/DeviceProfile.h>
#include <simulator/HalvexIIIProfile.h>
#include <simulator/HalvexIIProfile.h>
#include <simulator/KT4Profile.h>
#include <simulator/PL6Profile.h>
#include <simulator/RVProfile.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

namespace
{
volatile std::sig_atomic_t stopRequested = 0;
void onSignal (int) { stopRequested = 1; }

void usage()
{
    std::cerr << "usage: dexlin_device_sim_serve <family> [link-path] [--sink] [--paced] [--mark1] [--firmware 16|19|22]\nfamilies:" << dexlin::sim::simulatedFamilyNames() << '\n';
}
} // namespace

int main (int argc, char** argv)
{
    using namespace dexlin::sim;

    if (argc < 2)
    {
        usage();
        return 2;
    }
    const auto* family = findFamily (argv[1]);
    if (family == nullptr)
    {
        usage();
        return 2;
    }
    std::string link = "/tmp/ttyDEXLIN";
    bool sink = family->sink;
    bool paced = false;
    HalvexIIIProfile::Settings halvexIIISettings;
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        if (arg == "--sink")
            sink = true;
        else if (arg == "--paced")
            paced = true;
        else if (arg == "--mark1")
            halvexIIISettings.markII = false;
        else if (arg == "--firmware" && i + 1 < argc)
            halvexIIISettings.firmware = HalvexIIIProfile::firmwareOfMajor (std::atoi (argv[++i]));
        else
            link = arg;
    }

    DeviceCore core (family->modelId);
    DeviceProfile profile;
    HalvexIIIProfile halvexIII (halvexIIISettings);
    HalvexIIProfile::Settings halvexIISettings;
    halvexIISettings.model = family->modelId;
    HalvexIIProfile halvexII (halvexIISettings);
    KT4Profile kt4;
    PL6Profile pl6 ({ std::string (family->name) == "pl6mk2" });
    std::unique_ptr<RVProfile> rv;
    const bool halvexIIFamily = family->modelId == 0x03 || family->modelId == 0x06 || family->modelId == 0x07;
    if (halvexIIFamily)
    {
        // The legacy generation's own answers: display offset, system dump, slow restores.
        halvexII.attach (core);
        halvexII.store().setSink (sink);
    }
    else if (std::string (family->name) == "kt4")
    {
        // Transfer mode, banks of eight, all banks and all cab banks at once.
        kt4.attach (core);
        kt4.store().setSink (sink);
    }
    else if (family->modelId == 0x05 || family->modelId == 0x0A)
    {
        // Banks A to P, firmware per model, slow system restores.
        pl6.attach (core);
        pl6.store().setSink (sink);
    }
    else if (std::string (family->name) == "halvex3")
    {
        // The family's own behaviour: display offset, late final messages, empty places.
        halvexIII.attach (core);
        halvexIII.store().setSink (sink);
    }
    else if (std::string (family->name) == "rv2" || std::string (family->name) == "rv7")
    {
        // The family's own behaviour: the RV7's display offset, empty places.
        RVProfile::Settings settings;
        settings.model = family->modelId;
        rv = std::make_unique<RVProfile> (settings);
        rv->attach (core);
        rv->store().setSink (sink);
    }
    else
    {
        profile.attach (core, *family);
        profile.setSink (sink);
    }
    SerialDeviceSim device (core, link, paced);
    if (! device.isPlugged())
    {
        std::cerr << "could not open a pseudo-terminal at " << link << '\n';
        return 1;
    }

    std::signal (SIGINT, onSignal);
    std::signal (SIGTERM, onSignal);
    std::cout << "serving " << family->name << " (model " << (int) family->modelId << (sink ? ", sink" : "")
              << ") on " << link << std::endl;

    size_t shown = 0;
    while (stopRequested == 0)
    {
        ::usleep (100 * 1000);
        const auto frames = core.getReceived();
        for (; shown < frames.size(); ++shown)
        {
            std::printf ("%10u ms  %zu bytes:", (unsigned) frames[shown].atMs, frames[shown].bytes.size());
            for (size_t i = 0; i < frames[shown].bytes.size() && i < 24; ++i)
                std::printf (" %02X", frames[shown].bytes[i]);
            std::printf (frames[shown].bytes.size() > 24 ? " ...\n" : "\n");
        }
        std::fflush (stdout);
    }
    return 0;
}
