// The real program, window and all, talking to an in-process simulated device instead of
// the machine's MIDI and serial ports. A test fixture for clicking through the program
// without hardware; the shipped program reads no argument.
//
//   dexlin_simulated_app <family> [--sink]
#include <app/DexlinApplication.h>
#include <simapp/SimulatedSetup.h>

#include <iostream>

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
    std::cerr << "usage: dexlin_simulated_app <family> [--sink]\nfamilies:";
    for (const auto* f = dexlin::sim::simulatedFamilies; f->name != nullptr; ++f)
        std::cerr << ' ' << f->name;
    std::cerr << '\n';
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
    setup = dexlin::sim::makeSimulatedSetup (argv[1], linkFolder);
    if (setup == nullptr)
    {
        usage();
        return 2;
    }
    for (int i = 2; i < argc; ++i)
        if (juce::String (argv[i]) == "--sink")
            setup->store().setSink (true);

    std::cout << "simulated " << argv[1] << ": choose the ports \"" << setup->inputPortText << "\" and \""
              << setup->outputPortText << "\"" << std::endl;

    juce::JUCEApplicationBase::createInstance = &createApplication;
    const int result = juce::JUCEApplicationBase::main (argc, (const char**) argv);

    setup.reset();
    linkFolder.deleteRecursively();
    return result;
}
