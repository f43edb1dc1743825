#pragma once
// What the update window tests stand on: a home folder of their own, the loopback feed
// server, the shipped look installed, and the main window they open (gone before the look).
#include <app/DexlinApplication.h>

#include "FeedServer.h"
#include "ShippedLook.h"
#include "support/ui/TestHome.h"

#include <gtest/gtest.h>

namespace dexlin::test
{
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
