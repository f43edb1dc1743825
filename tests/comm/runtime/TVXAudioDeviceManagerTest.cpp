/*
 * Checks that a freshly built manager leaves no audio device open.
 */
#include <comm/runtime/TVXAudioDeviceManager.h>

#include <gtest/gtest.h>

TEST (TVXAudioDeviceManager, OpensNoDevice)
{
    dexlin::TVXAudioDeviceManager manager;
    EXPECT_EQ (nullptr, manager.getCurrentAudioDevice());
}
