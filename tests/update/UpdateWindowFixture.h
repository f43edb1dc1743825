#pragma once
// What the update window tests stand on: a home folder of their own, the loopback feed
// server, the shipped look installed, and the main window they open (gone before the look).
#include <app/DexlinApplication.h>

#include "FeedServer.h"
#include "ShippedLook.h"
#include "app/AppTestSupport.h"
#include "support/ui/TestHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace dexlin::test
{
/** Handles all that the message queue holds now (a click a button posted to itself, the
    screen's answer to a check that ended): a marker posted after it comes out last. A wait
    for what was posted, not for a while that a loaded machine may spend elsewhere. */
inline void handlePosted()
{
    auto handled = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([handled] { *handled = true; });
    EXPECT_TRUE (pumpUntil ([&] { return handled->load(); }, 10000));
}

class UpdateWindowFixture : public ::testing::Test
{
protected:
    TestHome home;
    FeedServer server;
    ShippedLook look;
    std::unique_ptr<MainAppWindow> window;

    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning());
        ASSERT_TRUE (look.install());
    }

    void TearDown() override
    {
        window.reset();
        look.remove();
    }
};
} // namespace dexlin::test
