// The stand-alone server of one simulated family: started as its own process, it
// answers over the pseudo-terminal it links, as the program's serial port would see it.
#include <serial/Serial.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#ifndef DEXLIN_SIM_SERVER
#error "DEXLIN_SIM_SERVER must name the server executable"
#endif

namespace
{
TEST (DeviceServer, ServesTheFamilyOnItsLink)
{
    const auto folder = juce::File::createTempFile ("server");
    ASSERT_TRUE (folder.createDirectory());
    const auto link = folder.getChildFile ("ttyDEXLIN").getFullPathName();

    juce::ChildProcess server;
    ASSERT_TRUE (server.start (juce::StringArray { DEXLIN_SIM_SERVER, "halvex3", link }, 0));
    const auto until = juce::Time::getMillisecondCounter() + 60000; // against a hang only
    while (! juce::File (link).exists() && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep (20);
    ASSERT_TRUE (juce::File (link).exists());

    serial::SerialTimeouts timeouts;
    timeouts.readTimeoutConstant = 2000;
    timeouts.writeTimeoutConstant = 1000;
    serial::Serial port (link.toStdString(), 9600, timeouts);
    ASSERT_TRUE (port.isPortOpen());

    // The firmware-version query of model 0x10; the answer names the model.
    const std::uint8_t query[] = { 0xF0, 0x00, 0x5E, 0x2A, 0x10, 0x08, 0x00, 0xF7 };
    std::uint8_t q[sizeof (query)];
    std::copy (std::begin (query), std::end (query), q);
    std::uint8_t sum = 0;
    for (int i = 0; i < 6; ++i)
        sum ^= q[i];
    q[6] = (std::uint8_t) (sum & 0x7F);
    ASSERT_EQ (port.write (q, sizeof (q)), sizeof (q));

    std::vector<std::uint8_t> reply;
    std::uint8_t buffer[64];
    while (juce::Time::getMillisecondCounter() < until && (reply.empty() || reply.back() != 0xF7))
    {
        const auto waiting = std::min (port.bytesAvailable(), sizeof (buffer));
        if (waiting == 0)
        {
            juce::Thread::sleep (10);
            continue;
        }
        const auto n = port.read (buffer, waiting);
        reply.insert (reply.end(), buffer, buffer + n);
    }
    ASSERT_GE (reply.size(), 8u);
    EXPECT_EQ (reply[4], 0x10);
    EXPECT_EQ (reply[5], 0x08);

    port.closePort();
    server.kill();
    folder.deleteRecursively();
}
} // namespace
