// The message list hands out messages of any length into the same object without
// losing the previous one's data; the address sanitizer build checks for leaks at exit.
#include <comm/syx/SysExMessageList.h>

#include <gtest/gtest.h>

#include <vector>

namespace dexlin
{
namespace
{
TEST (SysExMessageListLeak, LongMessagesIntoOneObjectKeepNothingBehind)
{
    // Messages of 9 to 600 bytes, then short ones, all read into one message object.
    std::vector<uint8_t> blob;
    std::vector<std::vector<uint8_t>> expected;
    for (int length : { 9, 40, 600, 12, 8, 3, 200 })
    {
        std::vector<uint8_t> m { 0xF0, 0x00, 0x5E, 0x2A, 0x10 };
        while ((int) m.size() < length - 1)
            m.push_back ((uint8_t) (m.size() & 0x7F));
        m.push_back (0xF7);
        expected.push_back (m);
        blob.insert (blob.end(), m.begin(), m.end());
    }

    SysExMessageList list;
    ASSERT_TRUE (list.load (blob.data(), blob.size(), 254));
    juce::MidiMessage message;
    for (int round = 0; round < 50; ++round)
    {
        list.rewind();
        for (const auto& e : expected)
        {
            ASSERT_TRUE (list.next (message));
            ASSERT_EQ (std::vector<uint8_t> (message.getRawData(), message.getRawData() + message.getRawDataSize()), e);
        }
        EXPECT_FALSE (list.next (message));
    }
}
} // namespace
} // namespace dexlin
