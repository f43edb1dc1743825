// One port used by a reader, a writer and a flusher at once, with a device echoing on the
// other end: run under ThreadSanitizer.
#include "PtyPair.h"

#include <serial/Serial.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace serial;

// The writer sends 2000 copies of an 8-byte message, and the device thread reads all 16000 bytes
// and echoes them back. Meanwhile the flusher calls flush every millisecond and the main thread
// reads. The echo must arrive whole and in order.
TEST (SerialThreads, ReaderWriterAndFlushShareOnePort)
{
    serialtest::PtyPair pty;
    Serial port (pty.path, 9600, { SerialTimeouts::noInterByteLimit, 100, 0, 100, 0 });
    ASSERT_TRUE (port.isPortOpen());

    constexpr int messages = 2000;
    const std::vector<std::uint8_t> message { 0xF0, 0x00, 0x5E, 0x2A, 0x11, 0x08, 0x00, 0xF7 };
    const size_t total = messages * message.size();
    std::atomic<bool> done { false };

    std::thread device ([&] {
        auto echo = pty.receive (total, 60000);
        pty.send (echo);
    });

    std::thread writer ([&] {
        for (int i = 0; i < messages; ++i)
        {
            size_t sent = 0;
            while (sent < message.size())
                sent += port.write (message.data() + sent, message.size() - sent);
        }
    });

    std::thread flusher ([&] {
        while (! done)
        {
            port.flush();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    std::vector<std::uint8_t> received;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (received.size() < total && std::chrono::steady_clock::now() < end)
    {
        // Each read asks only for the count bytesAvailable reports, capped at the 4096-byte
        // buffer. When nothing is waiting, the loop sleeps 1 ms.
        const auto waiting = port.bytesAvailable();
        if (waiting == 0)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
            continue;
        }
        std::uint8_t buffer[4096];
        const auto n = port.read (buffer, std::min (waiting, sizeof (buffer)));
        received.insert (received.end(), buffer, buffer + n);
    }

    writer.join();
    device.join();
    // done is set only after the writer and the device have finished, so the flusher runs through
    // the whole exchange.
    done = true;
    flusher.join();

    ASSERT_EQ (received.size(), total);
    // Byte i must equal message[i % 8], so any loss, duplicate or reordering between the threads
    // shifts the pattern and fails at the first wrong index.
    for (size_t i = 0; i < total; ++i)
        ASSERT_EQ (received[i], message[i % message.size()]) << "at " << i;
}
