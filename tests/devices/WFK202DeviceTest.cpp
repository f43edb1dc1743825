// The WFK-202 foot controller: its models, file kinds (each model refuses the other's
// dump), the plans sent after the instructions dialog, its texts, and the backup step
// that hands out the recorded dump; joined to the shared suite.
#include "support/DeviceConformance.h"
#include "support/FamilyChecks.h"

#include <devices/WFK202Device.h>

#include <comm/protocol/ModelNames.h>

namespace dexlin::test
{
using namespace fixture;

namespace
{
// Short names for the device's two model ids, used to build files and to select a model.
constexpr uint8_t original = WFK202Device::originalModelId, mk3 = WFK202Device::mk3ModelId;

// Builds a dump of the given model as frames with function 0x75, each holding 40 pattern bytes
// seeded by its index plus one, so no two messages match; the tests identify it as SystemBackup.
Bytes dump (uint8_t model, int messages = 3)
{
    Bytes out;
    for (int i = 0; i < messages; ++i)
        append (out, frame (model, 0x75, pattern (40, (uint32_t) i + 1, 128)));
    return out;
}

// Two frames with function 0x7D, a long one and a one-byte one; the tests identify this pair as
// Firmware for its model.
Bytes firmwareImage (uint8_t model) { return cat ({ frame (model, 0x7D, pattern (60, 9, 128)), frame (model, 0x7D, { 1 }) }); }

/** The device's view of a recorder: hands out the messages the test lays down. */
struct FixedRecorder : WFK202DumpRecorder
{
    dxBackupPanel* getPanel() override { return nullptr; }
    // Counted so a test can see how often the device ends a recording; the backup test expects one
    // stop right after construction.
    void stopRecording() override { ++stops; }
    // Copies the laid-down messages into the request as replies and sets the expected count to
    // their number; with no request or no messages it returns false and leaves the request as it
    // was.
    bool copyRecordingTo (SysExRequest* request) override
    {
        ++copies;
        if (request == nullptr || messages.empty())
            return false;
        // Clearing first keeps replies from an earlier copy from sitting ahead of these.
        request->clearReplies();
        request->setExpectedReplies ((int32_t) messages.size());
        for (auto& m : messages)
            request->addReply (juce::MidiMessage (m.data(), (int) m.size()));
        return true;
    }
    // The messages the test lays down; they may be any bytes, and the backup test puts a non-SysEx
    // message between two frames.
    std::vector<Bytes> messages;
    int stops = 0, copies = 0;
};

// Wires a WFK202Device for the tests: a recorder factory that keeps a pointer to what it made, the
// dialogs, a fixed clock for backup file names, and a scripted modal host that records each
// dialog's name and info text and presses the button named in pressed.
struct Subject
{
    explicit Subject (uint8_t model = original, bool withRecorder = true)
    {
        if (withRecorder)
            device.setBackupDialogFactory ([this] (SkinManager&) {
                auto r = std::make_unique<FixedRecorder>();
                recorder = r.get();
                return r;
            });
        // The factory must be set before this call: the backup test finds recorder set and one
        // stop counted as soon as construction ends.
        device.createDialogs (fragmentSkin());
        device.setClock ([] { return juce::Time (2026, 11, 12, 17, 4, 9); }); // 12 Dec 2026, 17:04:09
        host = std::make_shared<ScriptedHost>();
        // Runs in place of a modal loop; a pressed name matching no child, such as "none", presses
        // nothing, as when the window is closed.
        host->script = [this] (juce::Component& content, ScriptedHost&) {
            dialogs.add (content.getName());
            if (auto* label = dynamic_cast<juce::Label*> (childNamed (content, "labelInfo")))
                shownInfo = label->getText();
            if (auto* button = dynamic_cast<juce::Button*> (childNamed (content, pressed)))
                device.buttonClicked (button);
        };
        device.setModalHost (host);
        select (model);
    }

    // Only the model id matters here; empty firmware and status replies are passed, and the device
    // never queries for them.
    void select (uint8_t model) { device.setDeviceInfo (model, FirmwareVersionReply(), StatusQueryReply()); }

    // The device keeps the last identified kind, and later prepareTransmit and text calls depend
    // on it, so tests identify a file first.
    int identify (const Bytes& file, juce::String* error = nullptr)
    {
        return identifyKind (device, block (file), error);
    }

    WFK202Device device;
    FixedRecorder* recorder = nullptr;
    std::shared_ptr<ScriptedHost> host;
    juce::StringArray dialogs;
    juce::String shownInfo;
    // Button the script presses; "btnSend" by default so a send goes ahead.
    juce::String pressed = "btnSend";
    AlertRecorder alerts;
};
} // namespace

// Both models are legacy entries paced by a buffer delay, 150 ms and 300 ms, with no fixed port
// names; the device needs both ports, queries nothing and builds neither a display-offset nor a
// transfer-mode message.
TEST (WFK202Device, ModelsArePacedLegacyEntriesThatAreNeverQueried)
{
    WFK202Device device;
    const auto& models = device.getModels();
    ASSERT_EQ (models.size(), 2u);
    const struct
    {
        uint8_t id;
        const char* name;
        int delay;
    } rows[] = { { 2, "WFK-202 Original/MK II", 150 }, { 4, "WFK-202 MK3", 300 } };
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (models[i].modelId, rows[i].id);
        EXPECT_EQ (models[i].name, rows[i].name);
        EXPECT_TRUE (models[i].usesBufferDelay);
        EXPECT_EQ (models[i].bufferDelayMs, rows[i].delay);
        EXPECT_TRUE (models[i].legacy);
        EXPECT_TRUE (models[i].inputPortName.isEmpty());
        EXPECT_TRUE (models[i].outputPortName.isEmpty());
    }
    EXPECT_TRUE (device.needsInputPort());
    EXPECT_TRUE (device.needsOutputPort());
    EXPECT_FALSE (device.queriesFirmwareVersion());
    EXPECT_FALSE (device.sendsStatusQuery());
    EXPECT_FALSE (device.checksOnlineFirmware());
    EXPECT_FALSE (device.listsSerialPorts());
    EXPECT_EQ (device.getPostTransferDelayMs(), 0);

    juce::MidiMessage query;
    device.buildDisplayOffsetQuery (FirmwareVersionReply(), query);
    EXPECT_FALSE (isRealMessage (query));
    device.buildTransferModeMessage (true, query);
    EXPECT_FALSE (isRealMessage (query));
}

// Each row selects a model, then checks the kind and error text: a file of the other model's id is
// WrongModel naming both models, even when it is firmware or a preset, and a firmware image
// followed by a dump message counts as a backup.
TEST (WFK202Device, FileKindsAndTheOtherModelsDumpRefused)
{
    const juce::String wrong = "The selected file is for the ";
    const std::string line = "WFK-202 dump, Friday\n";
    const struct
    {
        uint8_t selected;
        Bytes file;
        FileKind kind;
        juce::String error;
    } rows[] = {
        { original, dump (original), FileKind::SystemBackup, {} },
        { mk3, dump (mk3), FileKind::SystemBackup, {} },
        { mk3, dump (original), FileKind::WrongModel, wrong + "WFK-202 Original/MK II and is not valid for the WFK-202 MK3." },
        { original, dump (mk3), FileKind::WrongModel, wrong + "WFK-202 MK3 and is not valid for the WFK-202 Original/MK II." },
        { original, firmwareImage (original), FileKind::Firmware, {} },
        { mk3, firmwareImage (original), FileKind::WrongModel, wrong + "WFK-202 Original/MK II and is not valid for the WFK-202 MK3." },
        { original, cat ({ firmwareImage (original), dump (original, 1) }), FileKind::SystemBackup, {} },
        { original, presetMessages (original, pattern (64, 1)), FileKind::None, {} },
        // Even a file of nothing the controller takes is refused by its model first.
        { original, presetMessages (0x10, pattern (64, 1)), FileKind::WrongModel, wrong + "Halvex III and is not valid for the WFK-202 Original/MK II." },
        { original, { 0xF0, 0x00, 0x5E, 0x2A, 0x04 }, FileKind::None, {} },
        // A recording holds what the port brought before the dump began (active sensing, a
        // program change): the file is taken by the messages after such bytes, never called empty.
        { original, cat ({ { 0x00 }, dump (original) }), FileKind::SystemBackup, {} },
        { mk3, cat ({ { 0xFE }, dump (mk3) }), FileKind::SystemBackup, {} },
        { original, cat ({ { 0xC0, 0x05, 0xFE }, firmwareImage (original) }), FileKind::Firmware, {} },
        { original, cat ({ Bytes (line.begin(), line.end()), dump (original) }), FileKind::SystemBackup, {} },
        { mk3, cat ({ { 0xFE }, dump (original) }), FileKind::WrongModel, wrong + "WFK-202 Original/MK II and is not valid for the WFK-202 MK3." },
    };
    // One Subject serves all rows and the model is reselected each time, so each row also checks
    // that a new selection takes effect.
    Subject s;
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        SCOPED_TRACE (i);
        const auto& r = rows[i];
        s.select (r.selected);
        expectKind (s, r.file, r.kind, r.error);
    }
}

// Dumps and firmware both show the information dialog with their own instructions under the title
// Transmit File; only a press of Send returns true, and then the plan holds the file unchanged and
// waits for no reply.
TEST (WFK202Device, DumpsAndFirmwareGoOutUnchangedAfterTheInstructionsWithoutReplies)
{
    const struct
    {
        Bytes file;
        juce::String instructions;
        const char* pressed;
        bool sent;
    } rows[] = {
        { dump (original, 5), WFK202Device::restoreInstructions(), "btnSend", true },
        { firmwareImage (original), WFK202Device::firmwareInstructions(), "btnSend", true },
        { dump (original, 5), WFK202Device::restoreInstructions(), "btnCancel", false },
        { firmwareImage (original), WFK202Device::firmwareInstructions(), "none", false }, // window closed
    };
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& r = rows[i];
        Subject s;
        s.pressed = r.pressed;
        ASSERT_NE (s.identify (r.file), (int) FileKind::WrongModel) << i;
        TransmitPlan plan;
        // A time-out is seeded so the empty list afterwards shows prepareTransmit clears it.
        plan.replyTimeouts.push_back ({ 0, 1 });
        EXPECT_EQ (s.device.prepareTransmit ("backup.syx", block (r.file), plan), r.sent) << i;
        // Exactly one dialog, the information dialog, was shown, whether Send, Cancel or nothing
        // was pressed.
        EXPECT_EQ (s.dialogs.joinIntoString ("|"), s.device.getDialog (dxDevice::DialogId::information)->content->getName()) << i;
        EXPECT_EQ (s.host->title, "Transmit File") << i;
        EXPECT_EQ (s.shownInfo, r.instructions) << i;
        if (! r.sent)
            continue;
        EXPECT_EQ (bytesOf (plan.data), r.file) << i;
        EXPECT_FALSE (plan.waitForReplies) << i;
        EXPECT_FALSE (plan.firstMessageExpectsReply) << i;
        EXPECT_FALSE (isRealMessage (plan.firstMessage)) << i;
        EXPECT_FALSE (isRealMessage (plan.preMessage)) << i;
        EXPECT_TRUE (plan.replyTimeouts.empty()) << i;
    }

    // The main dialog forgets its file when the connection drops, and its Begin button
    // may be pressed before it shows that: the file identified before, then an empty block.
    {
        Subject s;
        ASSERT_EQ (s.identify (dump (original, 5)), (int) FileKind::SystemBackup);
        TransmitPlan plan;
        // Returns true with an empty plan: the kind identified before decides, not the block
        // passed now.
        EXPECT_TRUE (s.device.prepareTransmit ("backup.syx", juce::MemoryBlock(), plan));
        EXPECT_TRUE (plan.data.isEmpty());
    }

    // Nothing the controller takes: no dialog, nothing sent.
    Subject s;
    // A preset of the selected model is None, so prepareTransmit returns false before showing any
    // dialog.
    s.identify (presetMessages (original, pattern (64, 1)));
    TransmitPlan plan;
    EXPECT_FALSE (s.device.prepareTransmit ("preset.syx", block (presetMessages (original, pattern (64, 1))), plan));
    EXPECT_TRUE (s.dialogs.isEmpty());
    EXPECT_TRUE (plan.data.isEmpty());
}

// A recording holds what the port brought between the dump's messages (a program change,
// a control change, active sensing) and after them: the file keeps it, but only the dump's
// own messages go back to the controller, each as it was recorded and none glued to
// another. A dump whose message is cut is damaged: refused at load, nothing planned.
TEST (WFK202Device, ARecordingGoesBackAsItsDumpMessagesOnlyAndACutDumpIsRefused)
{
    const auto whole = dump (original, 3);
    // framesIn splits the dump into its three SysEx messages, which the recordings below
    // interleave with other bytes.
    const auto frames = framesIn (whole);
    const Bytes programChange { 0xC0, 0x05 }, controlChange { 0xB0, 0x07, 0x64 }, sensing { 0xFE };
    Subject s;
    // Other MIDI events between and after frames, trailing active sensing, and a foreign SysEx
    // message: each recording must plan exactly the original dump.
    const Bytes recordings[] = {
        cat ({ sensing, frames[0], programChange, frames[1], controlChange, sensing, frames[2], { 0xFE, 0xFE } }),
        cat ({ whole, { 0xFE, 0xFE } }),
        cat ({ frames[0], { 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 }, frames[1], frames[2] }), // another maker's SysEx
    };
    for (size_t i = 0; i < std::size (recordings); ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_EQ (s.identify (recordings[i]), (int) FileKind::SystemBackup);
        TransmitPlan plan;
        ASSERT_TRUE (s.device.prepareTransmit ("recording.syx", block (recordings[i]), plan));
        EXPECT_EQ (bytesOf (plan.data), whole);
    }

    // Expected texts share a start and an end, so each row states only why the file is damaged;
    // message numbers count from one.
    const juce::String damaged = "The selected file is damaged: ";
    const juce::String nothing = "\n\nOnly whole files can be sent: nothing will be sent to the WFK-202 Original/MK II.";
    // The first ten bytes of the second frame, so the third frame's F0 arrives before the second
    // one ends.
    const Bytes secondCut (frames[1].begin(), frames[1].begin() + 10);
    const auto firmware = firmwareImage (original);
    const struct
    {
        const char* what;
        Bytes file;
        juce::String text;
    } rows[] = {
        { "its last F7 missing", Bytes (whole.begin(), whole.end() - 1),
          damaged + "its last message is cut off (the file ends before the message does)." + nothing },
        { "its second message cut by the third", cat ({ frames[0], secondCut, frames[2] }),
          damaged + "its message 2 is cut off (another message begins before it ends)." + nothing },
        { "its last message cut by a program change", cat ({ frames[0], frames[1], Bytes (frames[2].begin(), frames[2].end() - 1), programChange }),
          damaged + "its message 3 holds the byte 0xC0 before its end, where only values below 0x80 may stand." + nothing },
        { "a firmware image cut", Bytes (firmware.begin(), firmware.end() - 1),
          damaged + "its last message is cut off (the file ends before the message does)." + nothing },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        expectDamagedAndNothingPlanned (s, r.file, r.text);
    }
    // Another model's dump is refused for its model first, cut or not.
    s.select (mk3);
    // With MK3 selected, the cut Original dump gets the WrongModel text, not a damage text: the
    // model check comes first.
    expectKind (s, Bytes (whole.begin(), whole.end() - 1), FileKind::WrongModel,
                "The selected file is for the WFK-202 Original/MK II and is not valid for the WFK-202 MK3.");
}

// A message cut within its first bytes (F0, F0 00, F0 00 5E) may be one of the dump's own:
// the controller would take the next message, or the event after it, as its rest. Refused
// as a message cut after its header is, wherever it stands, and nothing is planned.
TEST (WFK202Device, AMessageCutWithinItsFirstThreeBytesIsRefusedWhereverItStands)
{
    const auto whole = dump (original, 3);
    const auto frames = framesIn (whole);
    const auto firmware = firmwareImage (original);
    const juce::String damaged = "The selected file is damaged: ";
    const juce::String nothing = "\n\nOnly whole files can be sent: nothing will be sent to the WFK-202 Original/MK II.";
    const auto lastCut = damaged + "its last message is cut off (the file ends before the message does)." + nothing;
    const auto secondCut = damaged + "its message 2 is cut off (another message begins before it ends)." + nothing;
    // Message 4 is the partial header after the three whole frames; the byte named is the status
    // byte that follows it: FE, C0 or B0 in the rows below.
    const auto fourthHolds = [&] (const char* byte) {
        return damaged + "its message 4 holds the byte 0x" + byte + " before its end, where only values below 0x80 may stand." + nothing;
    };
    const Bytes f0 { 0xF0 }, f0_00 { 0xF0, 0x00 }, f0_00_5e { 0xF0, 0x00, 0x5E };
    const Bytes sensing { 0xFE }, programChange { 0xC0, 0x05 }, controlChange { 0xB0, 0x07, 0x64 };
    const struct
    {
        const char* what;
        Bytes file;
        juce::String text;
    } rows[] = {
        { "F0 at the end", cat ({ whole, f0 }), lastCut },
        { "F0 00 at the end", cat ({ whole, f0_00 }), lastCut },
        { "F0 00 5E at the end", cat ({ whole, f0_00_5e }), lastCut },
        { "F0 before a message", cat ({ frames[0], f0, frames[1], frames[2] }), secondCut },
        { "F0 00 before a message", cat ({ frames[0], f0_00, frames[1], frames[2] }), secondCut },
        { "F0 00 5E before a message", cat ({ frames[0], f0_00_5e, frames[1], frames[2] }), secondCut },
        { "F0 before active sensing", cat ({ whole, f0, sensing }), fourthHolds ("FE") },
        { "F0 00 before a program change", cat ({ whole, f0_00, programChange }), fourthHolds ("C0") },
        { "F0 00 5E before a control change", cat ({ whole, f0_00_5e, controlChange }), fourthHolds ("B0") },
        { "F0 00 ending a firmware file", cat ({ firmware, f0_00 }), lastCut },
        { "F0 00 5E before a firmware file", cat ({ f0_00_5e, firmware }),
          damaged + "its message 1 is cut off (another message begins before it ends)." + nothing },
    };
    // The last row puts the partial header first, so it is message 1 and the firmware's own F0
    // cuts it.
    Subject s;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // Dialog count before the row, so a refused file is seen to add no instructions dialog.
        const auto shown = s.dialogs.size();
        expectDamagedAndNothingPlanned (s, r.file, r.text);
        EXPECT_EQ (s.dialogs.size(), shown) << "no instructions shown";
    }

    // A whole message of another maker, however short, is no cut message of the dump.
    const Bytes shortForeign { 0xF0, 0x00, 0xF7 };
    // F0 00 F7 closes before any third byte, so it is a whole foreign message rather than a cut
    // dump message, and the plan drops it like other foreign bytes.
    ASSERT_EQ (s.identify (cat ({ frames[0], shortForeign, frames[1], frames[2] })), (int) FileKind::SystemBackup);
    TransmitPlan plan;
    ASSERT_TRUE (s.device.prepareTransmit ("recording.syx", block (cat ({ frames[0], shortForeign, frames[1], frames[2] })), plan));
    EXPECT_EQ (bytesOf (plan.data), whole);
}

// Spot checks of both instruction texts at their start, middle and end, including the tabs, line
// breaks and double spaces they hold.
TEST (WFK202Device, InstructionTextsAsTheUserReadsThem)
{
    const auto restore = WFK202Device::restoreInstructions();
    EXPECT_TRUE (restore.startsWith ("To restore an WFK-202 backup:\n\n1. Press EDIT on the WFK-202.\n\n"));
    EXPECT_TRUE (restore.contains ("3. Press PAGE LEFT (#6) 4x to go to \"Sysex Data DUMP!\"\n\n4. Press UP"));
    EXPECT_TRUE (restore.contains ("(Presets I, Presets II, etc...).  When the WFK-202 has received"));
    EXPECT_TRUE (restore.endsWith ("it will again display \"SysEx Data LOAD!\""));

    const auto firmware = WFK202Device::firmwareInstructions();
    EXPECT_TRUE (firmware.startsWith ("1. Ensure that your Halvex II is in USB Adapter Mode.\n\t (I/O:MIDI:USB ADAPTER MODE to \"ON\")\n\n"));
    EXPECT_TRUE (firmware.contains ("\t NOTE: Updates over Ethernet/EtherCon are not\n\t possible.\n\n5. Press SEND below"));
    EXPECT_TRUE (firmware.endsWith ("included with the WFK-202 firmware."));
}

// Texts follow the last identified kind: a dump gives completion and cancellation texts, firmware
// gives no completion text, and showFirmwareCompleteNotice posts one non-blocking info alert whose
// wording changes with that kind.
TEST (WFK202Device, TextsAfterASendAndTheFirmwareNotice)
{
    Subject s (mk3);
    juce::String text;

    s.identify (dump (mk3));
    ASSERT_TRUE (s.device.getTransferCompleteText (text));
    EXPECT_EQ (text, "Transfer complete!\n\nAfter the WFK-202 successfully receives a backup file, it again displays "
                     "\"SysEx Data LOAD!\"\n\nPlease restart the unit.");
    EXPECT_TRUE (s.device.getTransferCancelledText (text));
    EXPECT_TRUE (text.startsWith ("Transfer cancelled!"));

    s.identify (firmwareImage (mk3));
    text = "kept";
    EXPECT_FALSE (s.device.getTransferCompleteText (text));
    s.device.showFirmwareCompleteNotice();
    ASSERT_EQ (s.alerts.alerts.size(), 1u);
    EXPECT_EQ (s.alerts.alerts[0].message,
               "Firmware transfer complete!\n\nThe WFK-202 display should now read \"FW UPDATE COMPLETE\"\n"
               "If so, please power cycle the unit to finish the update.\n\nShould you encounter any problems, please refer "
               "to the \"Read Me\" file included with your WFK-202 firmware.");
    EXPECT_FALSE (s.alerts.alerts[0].blocking);
    EXPECT_EQ (s.alerts.alerts[0].icon, AlertIcon::info);

    s.identify (dump (mk3));
    s.device.showFirmwareCompleteNotice();
    ASSERT_EQ (s.alerts.alerts.size(), 2u);
    EXPECT_EQ (s.alerts.alerts[1].message,
               "IMPORTANT!\n\nThe transfer is complete but the WFK-202 MK3 needs time to process and program the new "
               "firmware.\n\nPlease watch the screen of your WFK-202 MK3 and wait until the \"Programming...\" message "
               "disappears before rebooting.");
}

// Each model's backup is the single stepDump step: next hands out a request already complete with
// the recorder's three messages as replies, the non-SysEx one included, and a file name built from
// the model and the fixed clock.
TEST (WFK202Device, TheBackupIsOneStepOfTheRecordedDumpNamedPerModel)
{
    const struct
    {
        uint8_t model;
        const char* fileName;
    } rows[] = { { original, "WFK-261212-170409-dump.syx" }, { mk3, "WFKMk2-261212-170409-dump.syx" } };
    for (const auto& r : rows)
    {
        Subject s (r.model);
        ASSERT_NE (s.recorder, nullptr);
        EXPECT_EQ (s.device.getBackupPanel(), nullptr); // the stand-in has no panel
        EXPECT_EQ (s.recorder->stops, 1);               // handing it out ends a recording

        s.recorder->messages = { frame (r.model, 0x75, { 1, 2 }), { 0x90, 0x3C, 0x40 }, frame (r.model, 0x75, { 3 }) };
        s.device.beginBackup();
        EXPECT_EQ (s.device.getBackupSteps(), std::vector<int> { WFK202Device::stepDump });

        // Seeded with a non-empty string and a progress of 2.0, so the checks show next replaces
        // them.
        BackupCall call { "x", {}, {}, 2.0, false };
        auto* request = call.next (s.device);
        ASSERT_NE (request, nullptr);
        EXPECT_TRUE (call.prefix.isEmpty());
        EXPECT_EQ (call.file, r.fileName);
        EXPECT_EQ (call.description, "WFK-202 Data Dump");
        EXPECT_EQ (call.progress, -1.0);
        EXPECT_TRUE (call.done);
        EXPECT_FALSE (isRealMessage (request->getMessage())); // never sent
        EXPECT_EQ (request->getState(), SysExRequestState::complete);
        EXPECT_EQ (request->getExpectedReplies(), 3);
        juce::MemoryBlock replies;
        request->appendRepliesTo (replies);
        EXPECT_EQ (bytesOf (replies), cat ({ s.recorder->messages[0], s.recorder->messages[1], s.recorder->messages[2] }));

        // A second call ends the backup: nullptr, with the file name cleared and done false.
        EXPECT_EQ (call.next (s.device), nullptr);
        EXPECT_TRUE (call.file.isEmpty());
        EXPECT_FALSE (call.done);
    }
}

TEST (WFK202Device, AnEmptyRecordingHandsOutARequestThatCanOnlyEndAsATimeout)
{
    Subject s;
    s.device.beginBackup();
    BackupCall call;
    auto* request = call.next (s.device);
    ASSERT_NE (request, nullptr);
    // One copy was tried; it found no messages and returned false, yet a request still comes back.
    EXPECT_EQ (s.recorder->copies, 1);
    // No message, no reply, still waiting for one: the main dialog queues nothing and ends
    // the backup with the step's time-out text and no file.
    EXPECT_FALSE (isRealMessage (request->getMessage()));
    EXPECT_EQ (request->getReplyCount(), 0u);
    EXPECT_EQ (request->getExpectedReplies(), 1);
    EXPECT_EQ (request->getState(), SysExRequestState::pending);
    EXPECT_EQ (call.description, "WFK-202 Data Dump");
    EXPECT_TRUE (call.done);
}

// With no factory set, no recorder is made, so beginBackup lists no steps and next returns nullptr
// at once.
TEST (WFK202Device, WithoutAFactoryThereIsNoRecorderAndNoBackup)
{
    Subject s (original, false);
    EXPECT_EQ (s.device.getRecorder(), nullptr);
    EXPECT_EQ (s.device.getBackupPanel(), nullptr);
    s.device.beginBackup();
    EXPECT_TRUE (s.device.getBackupSteps().empty());
    BackupCall call;
    EXPECT_EQ (call.next (s.device), nullptr);
}

// Traits joining the device to the shared suite on top of the maker-family defaults; each model's
// foreign preset model is the other model, and its samples are a dump and a firmware image of that
// model.
struct WFK202Conformance : MakerFamilyTraits
{
    using Device = WFK202Device;
    static std::vector<uint8_t> models() { return { original, mk3 }; }
    static constexpr bool rejectsFunction46 = false;
    static constexpr bool refusesCutFiles = true; // a cut message; its dumps hold no presets or cabs
    // A recording holds whatever the port brought, before the dump as between its messages.
    static constexpr bool refusesBytesBeforeItsFirstMessage = false;
    // Selecting either model makes the other its foreign one, so each suite run checks a refusal
    // between the two.
    static uint8_t foreignPresetModel (uint8_t selected) { return selected == original ? mk3 : original; }
    static std::vector<ConformanceSample> samples (uint8_t model)
    {
        return { { FileKind::SystemBackup, dump (model), "a dump" }, { FileKind::Firmware, firmwareImage (model), "firmware" } };
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P (WFK202, DeviceConformance, WFK202Conformance);
} // namespace dexlin::test
