// The request queue against a sink that the test answers by hand: order of handling,
// dropping, parsing, and a handler that re-enters the queue.
#include "comm/transfer/RecordingDialog.h"

#include <comm/transfer/ComponentComm.h>

#include <gtest/gtest.h>

namespace dexlin
{
namespace
{
using namespace test;

constexpr uint8_t model = 0x11;

juce::MidiMessage versionReply (int major, int minor) { return frameOf (model, 0x08, { (uint8_t) major, (uint8_t) minor, 0, 0, 0, 0 }); }

TEST (ComponentCommTest, FinishedRequestsReachTheirHandlersInSendingOrder)
{
    ManualSink sink;
    RecordingDialog dialog (&sink);
    auto* version = dialog.sendFirmwareVersionQuery();
    auto* status = dialog.sendStatusQuery();
    auto* other = dialog.sendRequest (frameOf (model, 0x3E, { 1 }));
    ASSERT_EQ (sink.queued.size(), 3u);
    EXPECT_EQ (version->getTimeout(), 3000u);
    EXPECT_EQ (hex (version->getMessage()), hex (frameOf (selectedModel(), 0x08, {})));

    answer (*status, { frameOf (model, 0x47, { 1, 0, 0, 0, 5, 0, 0, 0, 0, 0 }) });
    answer (*other, { result (model, 0x3E, 0) });
    dialog.processQueue();
    EXPECT_TRUE (dialog.calls.empty()) << "the first request is still pending";
    EXPECT_EQ (dialog.getQueuedCount(), 3u);

    answer (*version, { versionReply (1, 5) });
    dialog.processQueue();
    const std::vector<juce::String> expected { "version 1.05 model 11 ok 1", "status cabs 5 ok 1", "other 3E" };
    EXPECT_EQ (dialog.calls, expected);
    EXPECT_EQ (dialog.getQueuedCount(), 0u);
}

TEST (ComponentCommTest, DroppedUnparsedAndHandlerlessRequests)
{
    ManualSink sink;
    RecordingDialog dialog (&sink);
    auto* lost = dialog.sendRequest (frameOf (model, 0x3E, { 1 }));
    auto* silentVersion = dialog.sendFirmwareVersionQuery();
    auto* badStatus = dialog.sendStatusQuery();
    auto* shortMessage = dialog.sendRequest (msg ("F0 00 5E 2A F7"));
    auto* noFunction = dialog.sendRequest (msg ("F0 00 5E 2A 11 00 00 F7"));
    auto* withdrawn = dialog.sendRequest (frameOf (model, 0x3E, { 2 }));

    timeOut (*lost);
    withdrawn->setState (SysExRequestState::cancelled); // finished without an answer
    withdrawn->setInFlight (false);
    silentVersion->setExpectedReplies (0);
    answer (*silentVersion, {});
    answer (*badStatus, { result (model, 0x47, 3) });
    answer (*shortMessage, { result (model, 0, 0) });
    answer (*noFunction, { result (model, 0, 0) });

    dialog.processQueue(); // all taken in one call
    const std::vector<juce::String> expected { "version 0.00 model 00 ok 0", "status cabs 0 ok 0" };
    EXPECT_EQ (dialog.calls, expected);
    EXPECT_EQ (dialog.unanswered, std::vector<uint8_t> { 0x3E }); // the withdrawn one was not left unanswered
    EXPECT_EQ (dialog.getQueuedCount(), 0u);

    RecordingDialog unconnected (nullptr);
    EXPECT_EQ (unconnected.sendRequest (frameOf (model, 0x3E, { 1 })), nullptr);
    EXPECT_EQ (unconnected.getQueuedCount(), 0u);
}

TEST (ComponentCommTest, AQuestionIsBeingAskedUntilItsRequestHasEnded)
{
    ManualSink sink;
    RecordingDialog dialog (&sink);
    const auto question = frameOf (model, 0x08, {});
    EXPECT_FALSE (dialog.isAsking (question));

    auto* first = dialog.sendRequest (question);
    auto* other = dialog.sendRequest (frameOf (model, 0x47, {}));
    EXPECT_TRUE (dialog.isAsking (question));
    EXPECT_FALSE (dialog.isAsking (frameOf (model, 0x08, { 0 }))); // another question

    timeOut (*other);
    EXPECT_TRUE (dialog.isAsking (question));
    timeOut (*first); // ended, though not yet handed on: no longer being asked
    EXPECT_FALSE (dialog.isAsking (question));
    dialog.processQueue();
    EXPECT_EQ (dialog.unanswered, (std::vector<uint8_t> { 0x08, 0x47 }));
}

TEST (ComponentCommTest, AHandlerThatReentersTheQueueSeesEachRequestOnce)
{
    ManualSink sink;
    RecordingDialog dialog (&sink);
    auto* a = dialog.sendRequest (frameOf (model, 0x3E, { 1 }));
    auto* b = dialog.sendRequest (frameOf (model, 0x3F, { 1 }));
    bool nested = false;
    dialog.onOther = [&] (SysExRequest*) {
        if (nested)
            return;
        nested = true;
        dialog.processQueue(); // as a modal loop inside a handler would
        dialog.sendRequest (frameOf (model, 0x40, { 1 }));
    };
    answer (*a, { result (model, 0x3E, 0) });
    answer (*b, { result (model, 0x3F, 0) });
    dialog.processQueue();
    const std::vector<juce::String> expected { "other 3E", "other 3F" };
    EXPECT_EQ (dialog.calls, expected);
    EXPECT_EQ (dialog.getQueuedCount(), 1u) << "the handler's new request waits at the back";

    answer (*sink.last(), { result (model, 0x40, 0) });
    EXPECT_TRUE (ComponentComm::isSuccessResult (sink.last()));
    dialog.processQueue();
    EXPECT_EQ (dialog.calls.back(), "other 40");
}

// With the utility device selected (model 0xFF) there is no question to frame: nothing is
// queued, and the caller learns that no request went out.
TEST (ComponentCommTest, AQuestionThatCannotBeFramedQueuesNothing)
{
    ManualSink sink;
    RecordingDialog dialog (&sink);
    const ScopedModelId utility (0xFF);
    EXPECT_EQ (dialog.sendFirmwareVersionQuery(), nullptr);
    EXPECT_EQ (dialog.sendStatusQuery(), nullptr);
    EXPECT_TRUE (sink.queued.empty());
    EXPECT_EQ (dialog.getQueuedCount(), 0u);
}

TEST (ComponentCommTest, DestroyingLeavesPendingRequestsToTheCommunicationThread)
{
    ManualSink sink;
    SysExRequest* pending = nullptr;
    {
        RecordingDialog dialog (&sink);
        pending = dialog.sendRequest (frameOf (model, 0x3E, { 1 }));
        timeOut (*dialog.sendRequest (frameOf (model, 0x3F, { 1 }))); // finished: freed with the dialog
    }
    // Still alive: the communication thread may yet write it and add replies.
    answer (*pending, { result (model, 0x3E, 5) });
    EXPECT_FALSE (ComponentComm::isSuccessResult (pending));
    delete pending;
}
} // namespace
} // namespace dexlin
