// The real program, window and all, talking to an in-process simulated device instead of
// the machine's MIDI and serial ports. A test fixture for clicking through the program
// without hardware; the shipped program reads no argument.
//
//   dexlin_simulated_app <family> [--sink] [--dump N] [--silent-backup-requests N] [--reply-gap US]
//                        [--late-first-answer MS] [--ports-never-fail] [--active-sensing MS] [--clock MS]
//                        [--paced-line] [--final-answer-delay MS] [--mark1] [--firmware 16|19|22]
//
// Faults for trying the backup path by hand: --silent-backup-requests N leaves the first N
// backup requests (preset, preset bank, cab, cab bank, system) unanswered, so that a retry
// can be watched; --late-first-answer MS starts the answer to the first backup request that
// is answered MS milliseconds late (past the program's time-out when MS is over 3000).
// The foot controller's families (wfk, wfkmk3) send their dump of N messages (16 unless
// given) each time Enter is pressed in the terminal, as the user starts it on the unit.
// With --reply-gap the device's answers leave US microseconds apart, as over a slow line,
// so that a long answer lasts long enough to be cut off by hand. With --ports-never-fail the
// simulated MIDI ports never say that their device has gone, as the framework's do not, so
// that a quick unplug and plug shows what the program makes of ports that come back under
// the same names. --active-sensing MS and --clock MS make the device send active sensing (FE)
// or clock (F8) on its own every MS milliseconds, as many units and interfaces do, between
// its answers. With --paced-line a serial family's line carries 960 bytes a second both
// ways, as a 9600-baud line does. Typed in the terminal, "unplug" takes the simulated device
// away (its MIDI ports leave the lists, its serial line hangs up), "plug" brings it back,
// "reboot" restarts it (it drops every answer it owes, a late closing one too, while its
// ports stay listed and its line open), "knob" makes it send a control change
// (B0 07 64) as a unit does when a knob turns, and "sink" and "wake" make it answer nothing
// from then on, as --sink does, or answer again; "noversion" and "nostatus" make it answer
// its version or its status question with a result message naming that question, and
// "mutestatus" leaves its status question unanswered, until "wake"; "received" lists the
// messages it took in since the last "received" (size, first and last bytes). The simulated
// Halvex III is a Mark II (1,024 presets) on firmware 22.00 unless --mark1 makes it a Mark I
// (512 presets) and --firmware gives another version (16: 16.05, 19: 19.02, 22: 22.00), so
// that what a Mark I or an older firmware refuses can be tried by hand.
#include <app/DexlinApplication.h>
#include <app/OutputPipes.h>
#include <comm/runtime/DeviceLock.h>
#include <simapp/SimulatedSetup.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <thread>

// As the program: a write to an output nobody reads is lost, from before the first one.
[[gnu::constructor (101)]] static void beforeAnyOutput()
{
    dexlin::surviveOutputWithoutReader();
}

namespace
{
std::unique_ptr<dexlin::sim::SimulatedSetup> setup;
juce::File linkFolder;

class SimulatedApplication : public dexlin::DexlinApplication
{
public:
    SimulatedApplication()
        : DexlinApplication (std::make_unique<dexlin::MidiProcessing> (setup->environment()))
    {
    }
};

juce::JUCEApplicationBase* createApplication() { return new SimulatedApplication(); }

void usage()
{
    std::cerr << "usage: dexlin_simulated_app <family> [--sink] [--dump N] [--silent-backup-requests N] [--reply-gap US] "
                 "[--late-first-answer MS] [--ports-never-fail] [--active-sensing MS] [--clock MS] [--paced-line] "
                 "[--final-answer-delay MS] [--mark1] [--firmware 16|19|22]\nfamilies:" << dexlin::sim::simulatedFamilyNames() << '\n';
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        usage();
        return 2;
    }

    linkFolder = juce::File::createTempFile ("dexlin-sim");
    bool pacedLine = false;
    for (int i = 2; i < argc; ++i)
        pacedLine = pacedLine || juce::String (argv[i]) == "--paced-line";
    setup = dexlin::sim::makeSimulatedSetup (argv[1], linkFolder, pacedLine);
    if (setup == nullptr)
    {
        usage();
        return 2;
    }
    // The simulated device is this process's own, but its port names are those of every
    // simulated device of its family: with the machine-wide device-in-use lock, a second
    // simulated program (or a test run) would find it held by the first.
    const auto locks = linkFolder.getChildFile ("locks");
    locks.createDirectory();
    dexlin::setDeviceLockFolder (locks);
    // The Halvex III's size and firmware first: they make a new profile, whose store the
    // faults below are set on.
    dexlin::sim::HalvexIIIProfile::Settings halvexIII;
    bool halvexIIIChosen = false;
    for (int i = 2; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--mark1")
            halvexIII.markII = false;
        else if (arg == "--firmware" && i + 1 < argc)
            halvexIII.firmware = dexlin::sim::HalvexIIIProfile::firmwareOfMajor (juce::String (argv[++i]).getIntValue());
        else
            continue;
        halvexIIIChosen = true;
    }
    if (halvexIIIChosen && ! setup->useHalvexIII (halvexIII))
        std::cerr << "--mark1, --firmware: only the halvex3 family has them; ignored\n";
    int dumpMessages = 16;
    auto unanswered = std::make_shared<std::atomic<int>> (0);
    auto lateMs = std::make_shared<std::atomic<int>> (0);
    for (int i = 2; i < argc; ++i)
    {
        if (juce::String (argv[i]) == "--sink")
            setup->store().setSink (true);
        if (juce::String (argv[i]) == "--dump" && i + 1 < argc)
            dumpMessages = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        if (juce::String (argv[i]) == "--silent-backup-requests" && i + 1 < argc)
            *unanswered = juce::String (argv[++i]).getIntValue();
        if (juce::String (argv[i]) == "--late-first-answer" && i + 1 < argc)
            *lateMs = juce::jmax (0, juce::String (argv[++i]).getIntValue());
        if (juce::String (argv[i]) == "--reply-gap" && i + 1 < argc)
            setup->core.setReplyGapUs (juce::jmax (0, juce::String (argv[++i]).getIntValue()));
        if (juce::String (argv[i]) == "--ports-never-fail")
            setup->backend->setFailureReported (false);
        if (juce::String (argv[i]) == "--active-sensing" && i + 1 < argc)
            setup->core.setRealtime (0xFE, juce::jmax (0, juce::String (argv[++i]).getIntValue()));
        if (juce::String (argv[i]) == "--clock" && i + 1 < argc)
            setup->core.setRealtime (0xF8, juce::jmax (0, juce::String (argv[++i]).getIntValue()));
        if (juce::String (argv[i]) == "--final-answer-delay" && i + 1 < argc
            && ! setup->setFinalAnswerDelayMs (juce::jmax (0, juce::String (argv[++i]).getIntValue())))
            std::cerr << "--final-answer-delay: the " << argv[1] << " closes no image with a message of its own; ignored\n";
    }
    // Every backup request is told in the terminal, as it is answered, answered late or
    // left unanswered. What the family's own rule does (late finals, say) stays.
    setup->core.setRule ([unanswered, lateMs, familyRule = setup->core.getRule()] (size_t index, const dexlin::sim::Frame& f) {
        auto a = familyRule ? familyRule (index, f) : dexlin::sim::DeviceCore::Action();
        const bool backupRequest = f.size() > 5 && (f[5] == 0x03 || f[5] == 0x19 || f[5] == 0x1C || f[5] == 0x43 || f[5] == 0x44);
        if (const auto note = dexlin::sim::lateClosingNote (f, a.delayMs); ! note.empty())
            std::cout << note << std::endl;
        if (! backupRequest)
            return a;
        a.silent = (*unanswered)-- > 0;
        if (a.silent)
            std::cout << "backup request left unanswered" << std::endl;
        else if (const auto late = lateMs->exchange (0); late > 0)
        {
            a.delayMs = late;
            std::cout << "backup request answered " << late << " ms late" << std::endl;
        }
        else
            std::cout << "backup request answered" << std::endl;
        return a;
    });

    std::cout << "simulated " << argv[1] << ": choose the ports \"" << setup->inputPortText << "\" and \""
              << setup->outputPortText << "\"" << std::endl;
    std::cout << "type \"unplug\" or \"plug\" here to take the device away or bring it back, \"reboot\" to restart it, "
                 "\"sink\" or \"wake\" to make it answer nothing or answer again, \"noversion\" or \"nostatus\" to answer its "
                 "version or its status question with a result code, \"mutestatus\" to leave its status question unanswered"
              << std::endl;
    if (setup->wfk202 != nullptr)
        std::cout << "press Enter here to send the controller's dump (" << dumpMessages << " messages)" << std::endl;
    std::thread ([dumpMessages] {
        for (std::string line; std::getline (std::cin, line);)
        {
            const auto command = juce::String (line).trim();
            if ((command == "unplug" || command == "plug" || command == "reboot")
                && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            {
                // The program's message thread owns the simulated ports as it owns its own (and
                // ends the setup): a reboot, which keeps them, is made there too.
                juce::MessageManager::callAsync ([command] {
                    if (setup == nullptr)
                        return;
                    if (command == "unplug")
                        setup->unplug();
                    else if (command == "plug")
                        setup->plugIn();
                    else
                        setup->reboot();
                    std::cout << "simulated device "
                              << (command == "unplug" ? "unplugged" : command == "plug" ? "plugged in" : "rebooted: every answer it owed dropped")
                              << std::endl;
                });
            }
            else if ((command == "sink" || command == "wake") && setup != nullptr)
            {
                // As --sink, from now on or no longer: a unit switched on late answers the
                // program's next questions, and a file loaded meanwhile is judged again. Woken,
                // it answers its version and its status again too.
                setup->store().setSink (command == "sink");
                if (command == "wake")
                    setup->store().clearFaults();
                std::cout << (command == "sink" ? "simulated device answers nothing" : "simulated device answers again")
                          << std::endl;
            }
            else if ((command == "noversion" || command == "nostatus" || command == "mutestatus") && setup != nullptr)
            {
                // A question of the connection answered with a result message naming it, as a
                // unit that cannot tell its version or its status yet, or the status question
                // left unanswered; "wake" makes it answer both again.
                using dexlin::sim::Fault;
                const bool version = command == "noversion";
                const bool silent = command == "mutestatus";
                setup->store().setFault (version ? 0x08 : 0x47, { silent ? Fault::Kind::silence : Fault::Kind::errorCode, 1 });
                std::cout << "simulated device " << (silent ? "leaves its status question unanswered"
                                                            : version ? "answers its version question with a result code"
                                                                      : "answers its status question with a result code")
                          << std::endl;
            }
            else if (command == "received" && setup != nullptr)
            {
                // What the device took in since the last "received": each message's size,
                // its first bytes and its last, so a message sent with more than it holds
                // (an event glued to it) shows.
                const auto frames = setup->core.getReceived();
                static size_t shown = 0;
                const auto hexOf = [] (const dexlin::sim::Frame& f, size_t from, size_t to) {
                    juce::String text;
                    for (auto i = from; i < to && i < f.size(); ++i)
                        text << juce::String::toHexString ((int) f[i]).paddedLeft ('0', 2).toUpperCase() << " ";
                    return text.trimEnd();
                };
                std::cout << (frames.size() - std::min (shown, frames.size())) << " messages received" << std::endl;
                for (auto i = std::min (shown, frames.size()); i < frames.size(); ++i)
                {
                    const auto& f = frames[i].bytes;
                    std::cout << "  " << (i + 1) << ": " << f.size() << " bytes, " << hexOf (f, 0, 6)
                              << (f.size() > 9 ? " ... " + hexOf (f, f.size() - 3, f.size()) : " " + hexOf (f, 6, f.size()))
                              << std::endl;
                }
                shown = frames.size();
            }
            else if (command == "knob" && setup != nullptr)
            {
                const dexlin::sim::Frame controlChange { 0xB0, 0x07, 0x64 };
                if (setup->serialDevice != nullptr)
                    setup->serialDevice->sendUnasked (controlChange);
                else if (setup->midiDevice != nullptr)
                    setup->midiDevice->sendUnasked (controlChange);
                std::cout << "control change sent" << std::endl;
            }
            else if (command.isEmpty() && setup != nullptr && setup->wfk202 != nullptr)
                setup->wfk202->startDump (dexlin::sim::WFK202Profile::makeDump (setup->wfk202->getModelId(), dumpMessages, 50, true));
        }
    }).detach();

    juce::JUCEApplicationBase::createInstance = &createApplication;
    const int result = juce::JUCEApplicationBase::main (argc, (const char**) argv);

    setup.reset();
    linkFolder.deleteRecursively();
    return result;
}
