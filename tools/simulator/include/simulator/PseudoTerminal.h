#pragma once
// A pseudo-terminal pair standing in for a serial cable: the program opens the slave
// side by path (through the serial library), the test or the simulated device works the
// master side. The slave is put into raw mode before anyone opens it, and the pair keeps
// a slave descriptor of its own so the master never sees a hang-up while the program
// closes and reopens the port.
#include <cstdint>
#include <string>
#include <vector>

namespace dexlin::sim
{

class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();

    PseudoTerminal (const PseudoTerminal&) = delete;
    PseudoTerminal& operator= (const PseudoTerminal&) = delete;

    bool isOpen() const noexcept { return master >= 0; }
    const std::string& getSlavePath() const noexcept { return slavePath; }
    int getMasterFd() const noexcept { return master; }

    // Writes all bytes to the master side (towards the program); false on failure.
    bool write (const std::vector<std::uint8_t>& bytes);
    bool write (const std::uint8_t* data, size_t size);

    // Reads what the program wrote, waiting up to timeoutMs for the first byte; returns
    // at most maxBytes (empty when nothing came).
    std::vector<std::uint8_t> read (int timeoutMs, size_t maxBytes = 65536);

    // Reads until `count` bytes came or timeoutMs passed.
    std::vector<std::uint8_t> readExactly (size_t count, int timeoutMs);

    // Hangs up: both descriptors close, the program's port then fails.
    void close();

private:
    int master = -1;
    int slaveKeeper = -1;
    std::string slavePath;
};

} // namespace dexlin::sim
