// One running instance per user: the lock decides, the socket carries the notice.
#include <app/InstanceChannel.h>
#include <gtest/gtest.h>

#include "support/Waits.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace dexlin;

namespace
{
// A temporary file's path serves as the parent of "settings"; deleting it recursively also removes
// the folder and socket the channel created there.
struct Folder
{
    juce::TemporaryFile temp;
    juce::File dir = temp.getFile().getChildFile ("settings");
    ~Folder() { temp.getFile().deleteRecursively(); }
};

// Given up only against a hang (support/Waits.h).
bool pumpUntil (std::function<bool()> done, int ms = 3000)
{
    // The deadline goes through untilHangMs, and the loop pumps the message thread in 10 ms slices
    // so that posted notices get delivered; the final done() reports whether the condition held,
    // not whether time ran out.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) dexlin::test::untilHangMs (ms);
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return done();
}

void knockWith (const juce::File& socketFile, const char* text)
{
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a {};
    a.sun_family = AF_UNIX;
    // Copying one byte less than sun_path leaves the zero-initialised struct's last byte as the
    // terminator.
    std::strncpy (a.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof (a.sun_path) - 1);
    ASSERT_EQ (::connect (fd, (sockaddr*) &a, sizeof (a)), 0);
    ASSERT_GT (::write (fd, text, std::strlen (text)), 0);
    ::close (fd);
}

TEST (InstanceChannel, SecondStartTellsTheFirstOnce)
{
    Folder folder;
    int notices = 0;

    auto first = std::make_unique<InstanceChannel> (folder.dir);
    ASSERT_EQ (first->claim ([&] { ++notices; }), InstanceChannel::Role::first);

    // The folder and the socket are this user's only.
    struct stat st {};
    ASSERT_EQ (::stat (folder.dir.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_EQ (st.st_mode & 0777, 0700u);
    ASSERT_EQ (::stat (first->getSocketFile().getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_EQ (st.st_mode & 0077, 0u);

    {
        InstanceChannel second (folder.dir);
        // Its callback adds 100, so a total of exactly 1 shows that only the first's callback ran.
        EXPECT_EQ (second.claim ([&] { notices += 100; }), InstanceChannel::Role::second);
    }
    // The notice arrives through the message loop, so it is pumped for rather than checked at
    // once.
    EXPECT_TRUE (pumpUntil ([&] { return notices == 1; }));

    // Anything but the exact knock is ignored.
    knockWith (first->getSocketFile(), "hello\n");
    // A fixed pump, since the check is that nothing happens.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (notices, 1);

    // Once the first ends, the next start is the first again, over the socket it left.
    first.reset();
    // Destroying the channel removes its socket file.
    EXPECT_FALSE (folder.dir.getChildFile ("instance.socket").exists());
    InstanceChannel next (folder.dir);
    EXPECT_EQ (next.claim ([] {}), InstanceChannel::Role::first);
}

TEST (InstanceChannel, ANoticeAfterTheChannelIsGoneIsDropped)
{
    Folder folder;
    bool called = false;
    auto first = std::make_unique<InstanceChannel> (folder.dir);
    ASSERT_EQ (first->claim ([&] { called = true; }), InstanceChannel::Role::first);
    {
        InstanceChannel second (folder.dir);
        EXPECT_EQ (second.claim ([] {}), InstanceChannel::Role::second);
    }
    first.reset(); // before the posted notice is delivered
    // The notice was posted before the reset, so pumping afterwards gives it the chance to arrive
    // and shows it is dropped.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_FALSE (called);
}

TEST (InstanceChannel, WithoutAUsableFolderTheProgramRunsAlone)
{
    Folder folder;
    folder.dir.getParentDirectory().createDirectory();
    // A plain file at the folder's path keeps the folder from being created.
    folder.dir.replaceWithText ("a file where the folder should be");
    InstanceChannel channel (folder.dir);
    EXPECT_EQ (channel.claim ([] {}), InstanceChannel::Role::alone);
}
} // namespace
