// The update checks' work off the message thread against the loopback feed server: the
// outcome comes back on the message thread, a dropped or deleted task never delivers, and
// a fetch on a task's thread ends soon once the task lets it go. Built for the thread
// sanitizer too.
#include <update/HttpFetch.h>
#include <update/TVXAutoUpdate.h>
#include <update/TVXFirmwareUpdate.h>
#include <update/UpdateTask.h>

#include <gtest/gtest.h>

#include "FeedServer.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
template <typename Predicate>
bool pumpUntil (Predicate done, int timeoutMs = 60000) // bounded against a hang only
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return done();
}

TEST (UpdateTask, TheOutcomeComesBackOnTheMessageThread)
{
    FeedServer server;
    ASSERT_TRUE (server.isRunning());
    server.put ("feed.xml", "<rss/>");

    UpdateTask task ("test task");
    auto text = std::make_shared<juce::String>();
    bool workOffMessageThread = false, doneOnMessageThread = false, delivered = false;
    juce::String seen;
    task.start (
        [&workOffMessageThread, text, a = server.address ("feed.xml")] {
            workOffMessageThread = ! juce::MessageManager::getInstance()->isThisTheMessageThread();
            fetchText (a, fetchCaps::feed, *text);
        },
        [&, text] {
            doneOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            seen = *text;
            delivered = true;
        });
    EXPECT_TRUE (task.isPending());
    ASSERT_TRUE (pumpUntil ([&] { return delivered; }));
    EXPECT_FALSE (task.isPending());
    EXPECT_TRUE (workOffMessageThread);
    EXPECT_TRUE (doneOnMessageThread);
    EXPECT_EQ (seen, "<rss/>");
}

TEST (UpdateTask, ADroppedOrDeletedTaskNeverDeliversAndItsFetchEndsSoon)
{
    FeedServer server;
    ASSERT_TRUE (server.isRunning());
    server.silence ("feed.xml");
    server.put ("other.xml", "<other/>");
    const auto silent = server.address ("feed.xml");

    int delivered = 0;
    juce::String seen;
    {
        UpdateTask task ("test task");
        task.start ([silent] { juce::String t; fetchText (silent, fetchCaps::feed, t); }, [&] { ++delivered; });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        task.drop();
        EXPECT_FALSE (task.isPending());

        // The next work waits for the dropped one, which ends soon after it was let go.
        const auto started = juce::Time::getMillisecondCounter();
        auto text = std::make_shared<juce::String>();
        task.start ([text, a = server.address ("other.xml")] { fetchText (a, fetchCaps::feed, *text); },
                    [&, text] { seen = *text; });
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u); // the silent site holds 20 s
        EXPECT_TRUE (pumpUntil ([&] { return seen.isNotEmpty(); }));
        EXPECT_EQ (seen, "<other/>");
    }

    // Deleted while its fetch waits for the silent site: the owner does not wait for the site.
    auto task = std::make_unique<UpdateTask> ("test task");
    task->start ([silent] { juce::String t; fetchText (silent, fetchCaps::feed, t); }, [&] { ++delivered; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    const auto deleting = juce::Time::getMillisecondCounter();
    task.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - deleting, 10000u); // the silent site holds 20 s
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (delivered, 0);
}

TEST (UpdateTask, TheUpdatersCheckOffTheMessageThread)
{
    FeedServer server;
    ASSERT_TRUE (server.isRunning());
    server.put (FeedServer::softwareFeedPath(),
                "<rss><VERSION major=\"3\" minor=\"0\" revision=\"17\" compatibility=\"true\"/></rss>");
    server.put ("rss/firmware/firmware.xml",
                "<FEED><PRODUCT modelID=\"16\" name=\"Halvex III\"><VERSION major=\"24\" revision=\"3\" "
                "compatibility=\"true\"/></PRODUCT></FEED>");

    // Without a skin there is no dialog to show: a newer version counts as declined.
    TVXAutoUpdate software (nullptr, 3, 0, 16, nullptr, {});
    int softwareResult = -1;
    software.startUpdateCheck ({}, [&] (UpdateCheckResult r) { softwareResult = r; });
    TVXFirmwareUpdate firmware (nullptr, 16, 24, 2, "24.02", nullptr, {});
    FirmwareFeedInfo entry;
    int firmwareResult = -1;
    firmware.startFirmwareCheck (&entry, [&] (UpdateCheckResult r) { firmwareResult = r; });
    EXPECT_TRUE (software.isCheckPending());
    EXPECT_TRUE (firmware.isCheckPending());

    ASSERT_TRUE (pumpUntil ([&] { return softwareResult >= 0 && firmwareResult >= 0; }));
    EXPECT_EQ (softwareResult, 2);
    EXPECT_TRUE (software.wasFeedRead());
    EXPECT_EQ (software.getFeedInfo().revision, 17);
    EXPECT_EQ (firmwareResult, 1);
    EXPECT_EQ (entry.modelId, 16);
    EXPECT_EQ (entry.revision, 3);

    // A dropped firmware check, and a software check whose object goes first, say nothing.
    firmwareResult = softwareResult = -1;
    server.silence (FeedServer::softwareFeedPath());
    firmware.startFirmwareCheck (&entry, [&] (UpdateCheckResult r) { firmwareResult = r; });
    firmware.dropFirmwareCheck();
    {
        TVXAutoUpdate gone (nullptr, 3, 0, 16, nullptr, {});
        gone.startUpdateCheck ({}, [&] (UpdateCheckResult r) { softwareResult = r; });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    EXPECT_EQ (firmwareResult, -1);
    EXPECT_EQ (softwareResult, -1);
}
} // namespace
