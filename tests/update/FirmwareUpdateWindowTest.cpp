// The firmware notices end to end: the real main window from the shipped skin with a
// connected device's version reply, the loopback feed server's firmware feed, the notice
// panel, the "Firmware Update" dialogs and the download into memory.
#include <app/DexlinApplication.h>
#include <panels/dxFirmwarePanel.h>

#include "UpdateWindowFixture.h"
#include "app/AppTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
const juce::String feedPath = "rss/firmware/firmware.xml";

// Builds the same 2240-byte image on every call (40 messages of 56 bytes each), so the download
// test can compare what was loaded against a fresh call byte for byte.
juce::MemoryBlock firmwareSyx()
{
    // A Halvex III firmware image (model 0x10), checksummed: its start message (0x7D), its
    // data messages (0x7E) and the message that closes it (0x7F).
    juce::MemoryBlock data;
    for (int m = 0; m < 40; ++m)
    {
        // The 64-byte buffer holds the 56 bytes each message uses: 6 header bytes, 48 payload
        // bytes, the checksum and the closing 0xF7; message 0 takes the start type, messages 1 to
        // 38 the data type and message 39 the closing type.
        juce::uint8 msg[64] = { 0xF0, 0x00, 0x5E, 0x2A, 0x10, (juce::uint8) (m == 0 ? 0x7D : m < 39 ? 0x7E : 0x7F) };
        int n = 6;
        for (int i = 0; i < 48; ++i)
            msg[n++] = (juce::uint8) ((m * 7 + i) & 0x7f);
        juce::uint8 sum = 0;
        // The XOR covers all 54 bytes written so far, the leading 0xF0 and the header included,
        // and is then cut to 7 bits so the checksum is itself a valid data byte.
        for (int i = 0; i < n; ++i)
            sum ^= msg[i];
        msg[n++] = sum & 0x7f;
        msg[n++] = 0xF7;
        data.append (msg, (size_t) n);
    }
    return data;
}

FirmwareVersionReply halvexIII (int major, int minor)
{
    FirmwareVersionReply r;
    r.modelId = 0x10;
    r.major = major;
    r.minor = minor;
    // Clears bit 0x40 of the major before adding it, so halvexIII (24, 2) gives 24.02 and
    // halvexIII (24 | 0x40, 3), major 88, still gives 24.03 while its major field keeps the bit.
    r.version = (float) minor / 100.0f + (float) (major & ~0x40);
    return r;
}

class FirmwareUpdate : public UpdateWindowFixture
{
protected:
    void SetUp() override
    {
        UpdateWindowFixture::SetUp();
        // A fatal failure in the base setup ends SetUp here, so nothing is put on a server that
        // may not be ready.
        if (HasFatalFailure())
            return;
        // The firmware and notes are published before any feed, because every feed built by
        // putFeed points at them by their server address.
        server.put ("fw/halvex3-2403.syx", firmwareSyx());
        server.put ("fw/notes.txt", "Tuner is faster.\nNew amp models.");
    }

    // Splits a version such as "24.3" at the dot into major "24" and revision "3"; modelID 16 is
    // the 0x10 that halvexIII reports, and the release and end-of-life notes both point at the one
    // notes file.
    void putFeed (const juce::String& version, const juce::String& firmwarePath = "fw/halvex3-2403.syx",
                  const juce::String& extra = " compatibility=\"true\"")
    {
        const auto v = juce::StringArray::fromTokens (version, ".", {});
        // Each call overwrites the same feed path, so a loop's case replaces the feed of the case
        // before it.
        server.put (feedPath, "<FEED><PRODUCT modelID=\"16\" name=\"Halvex III\"><VERSION major=\"" + v[0]
                                  + "\" revision=\"" + v[1] + "\"" + extra + "><FIRMWARE url=\""
                                  + server.address (firmwarePath) + "\"/><RELEASENOTES url=\""
                                  + server.address ("fw/notes.txt") + "\"/><EOLNOTES url=\""
                                  + server.address ("fw/notes.txt") + "\"/></VERSION></PRODUCT></FEED>");
    }

    // Waits for the startup check to end (up to 15 seconds) so it cannot finish in the middle of a
    // test's own check; the reference returned lives only as long as window.
    DexlinDialog& open()
    {
        window = std::make_unique<MainAppWindow> (nullptr, &look.skin);
        EXPECT_TRUE (pumpUntil ([this] { return window->isShowing(); }));
        EXPECT_TRUE (pumpUntil ([this] { return ! window->getDialog()->isStartupUpdateCheckPending(); }, 15000));
        return *window->getDialog();
    }

    DexlinDialog& connect (const FirmwareVersionReply& reply)
    {
        auto& dialog = open();
        // The model is selected and the version reply delivered before the check runs, so the
        // check compares the feed against this installed version.
        dialog.selectDevice (reply.modelId);
        dialog.onFirmwareVersionReply (reply, true);
        runFirmwareCheck (dialog);
        return dialog;
    }

    /** The check of a connection, waited for: the site is asked off the message thread. */
    static void runFirmwareCheck (DexlinDialog& dialog)
    {
        dialog.checkFirmwareUpdate();
        // The check finishes off the message thread; handlePosted then delivers what it posted
        // back, so button texts and visibility are current before the caller asserts.
        EXPECT_TRUE (pumpUntil ([&] { return ! dialog.isFirmwareCheckPending(); }, 15000));
        handlePosted();
    }

    juce::String buttonText (const char* name)
    {
        auto* b = dynamic_cast<TVXPaintedButton*> (window->getDialog()->findWidget (name));
        // Returns "<missing>" rather than crashing, so a renamed widget shows up as a readable
        // mismatch in the EXPECT_EQ.
        return b != nullptr ? b->getLabelText() : "<missing>";
    }

    bool shown (const char* name) { return window->getDialog()->findWidget (name)->isVisible(); }

    void click (const char* name)
    {
        // ASSERT_TRUE leaves only this helper on failure, skipping handlePosted, while the calling
        // test goes on.
        ASSERT_TRUE (clickComponent (*window->getDialog()->findWidget (name))) << name;
        handlePosted();
    }

    // Yields null both when no panel is open and when it is of another type; the tests use null to
    // tell that the panel has closed.
    dxFirmwarePanel* panel() { return dynamic_cast<dxFirmwarePanel*> (window->getDialog()->getFirmwarePanel()); }

    void clickInPanel (const char* name)
    {
        ASSERT_NE (panel(), nullptr);
        auto* c = ModalDriver::findChild (*panel(), name);
        ASSERT_NE (c, nullptr) << name;
        clickComponent (*c);
        handlePosted();
    }
};

TEST_F (FirmwareUpdate, NewerFirmwareIsOfferedShownAndDownloadedIntoMemory)
{
    // Feed 24.3 against installed 24.02 is newer, and the revision is shown padded to two digits
    // as "24.03".
    putFeed ("24.3");
    auto& dialog = connect (halvexIII (24, 2));

    EXPECT_TRUE (dialog.isFirmwareOffered());
    EXPECT_EQ (buttonText ("btnFirmwareAvailable"), "A new firmware update is available.\nClick here for more on 24.03");
    EXPECT_EQ (buttonText ("btnFirmwareReady"),
               "Firmware update 24.03 is now ready to install. Click Begin to continue.");
    EXPECT_TRUE (shown ("btnFirmwareAvailable"));
    EXPECT_FALSE (shown ("btnFirmwareReady"));
    writeSnapshot (*window, pictureFile ("firmware-offered.png"));

    click ("btnFirmwareAvailable");
    ASSERT_NE (panel(), nullptr);
    // The main controls give way on the dialog's next tick, which a loaded machine may hold back.
    EXPECT_TRUE (pumpUntil ([this] { return ! shown ("btnFirmwareAvailable"); }));
    EXPECT_FALSE (shown ("btnBegin")) << "the panel replaces the main controls";
    EXPECT_EQ (panel()->getVersionLabel()->getText(), "Firmware version 24.03 is available. You have version 24.02 installed.");
    EXPECT_EQ (panel()->getReleaseNotesEditor()->getText(), "Tuner is faster.\nNew amp models.");
    writeSnapshot (*window, pictureFile ("firmware-panel.png"));

    ModalDriver driver;
    // The callback runs on the progress modal that the Download click opens.
    driver.then ([] (juce::Component& modal) {
        EXPECT_NE (ModalDriver::findChild (modal, "progressBar"), nullptr);
        writeSnapshot (*modal.getTopLevelComponent(), pictureFile ("firmware-download.png"));
    });
    clickInPanel ("btnDownload");
    // The panel is already gone right after the click, before the download itself finishes.
    EXPECT_EQ (panel(), nullptr);
    EXPECT_TRUE (driver.runUntilDone());
    ASSERT_TRUE (pumpUntil ([&] { return dialog.isDownloadedFirmwareLoaded(); }, 10000));
    EXPECT_TRUE (driver.getAlerts().empty());

    EXPECT_TRUE (dialog.getLoadedData() == firmwareSyx());
    EXPECT_EQ (dialog.getLoadedName(), "Halvex III firmware 24.03");
    // The result is ignored here; the two checks after it report any state that never arrived
    // within the 10 seconds.
    pumpUntil ([&] { return shown ("btnFirmwareReady") && ! shown ("btnFirmwareAvailable"); }, 10000);
    EXPECT_TRUE (shown ("btnFirmwareReady"));
    EXPECT_FALSE (shown ("btnFirmwareAvailable"));
    writeSnapshot (*window, pictureFile ("firmware-ready.png"));
}

TEST_F (FirmwareUpdate, OffersFollowTheVersionsTheSkipListAndTheForcedFlag)
{
    struct Case
    {
        const char* name;
        juce::String feed, extra;
        FirmwareVersionReply installed;
        juce::String skip;
        bool forced;
        juce::String available;
        // Left empty except in the two cases that set the check switch to "1" or "0".
        const char* skipCheck = "";
    };
    const juce::String offer2403 = "A new firmware update is available.\nClick here for more on 24.03";
    // Skip entries read as [model, major, revision]: "[16,24,3]" matches the feed's 24.03 and
    // suppresses it, "[16,24,2]" or model 17 does not; feed 24.99 against installed 25.00 offers
    // nothing because the major is compared first.
    const Case cases[] = {
        { "same version", "24.3", " compatibility=\"true\"", halvexIII (24, 3), {}, false, {} },
        { "beta of the same number", "24.3", " compatibility=\"true\"", halvexIII (24 | 0x40, 3), {}, false, offer2403 },
        { "older major, larger revision", "24.99", " compatibility=\"true\"", halvexIII (25, 0), {}, false, {} },
        { "skipped at that version", "24.3", " compatibility=\"true\"", halvexIII (24, 2), "[16,24,3];", false, {} },
        { "skipped at an older version", "24.3", " compatibility=\"true\"", halvexIII (24, 2), "[16,24,2];", false, offer2403 },
        { "skip of another model", "24.3", " compatibility=\"true\"", halvexIII (24, 2), "[17,24,3];", false, offer2403 },
        { "forced, not newer", "24.3", " compatibility=\"true\"", halvexIII (24, 3), {}, true, offer2403 },
        { "forced, but skipped", "24.3", " compatibility=\"true\"", halvexIII (24, 3), "[16,24,3];", true, {} },
        { "by hand, skip ignored", "24.3", "", halvexIII (24, 2), "[16,24,3];", false, "Firmware 24.03 is available." },
        { "checks switched off", "24.3", " compatibility=\"true\"", halvexIII (24, 2), {}, false, {}, "1" },
        { "checks on", "24.3", " compatibility=\"true\"", halvexIII (24, 2), {}, false, offer2403, "0" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        putFeed (c.feed, "fw/halvex3-2403.syx", c.extra);
        {
            juce::PropertiesFile settings (home.getSettingsFile(), {});
            settings.setValue ("SKIP_FW", c.skip);
            settings.setValue ("FIRMWARE_UPDATE_SKIP_CHECK", c.skipCheck);
            settings.save();
        }
        auto& dialog = open();
        dialog.onFirmwareVersionReply (c.installed, true);
        // Set after the reply and before the check, so this case's forced flag is the one the
        // check sees.
        dialog.setFirmwareOfferForced (c.forced);
        runFirmwareCheck (dialog);
        EXPECT_EQ (buttonText ("btnFirmwareAvailable"), c.available);
        EXPECT_EQ (dialog.isFirmwareOffered(), c.available.isNotEmpty());
        EXPECT_EQ (shown ("btnFirmwareAvailable"), c.available.isNotEmpty());
        // Destroys the window so the next case's open() starts fresh; the dialog reference is not
        // used past this point.
        window.reset();
    }
}

TEST_F (FirmwareUpdate, SkipIsWrittenAtExitAndHonouredAtTheNextConnection)
{
    {
        juce::PropertiesFile settings (home.getSettingsFile(), {});
        // Of these five entries only two survive parsing: "junk" is dropped, [0,3,3] for its zero,
        // [18,2] for having two numbers, and 273 becomes model 17 (273 - 256).
        settings.setValue ("SKIP_FW", "[17,1,5];junk;[0,3,3];[18,2];[273,7,1];");
        settings.save();
    }
    putFeed ("24.3");
    auto& dialog = connect (halvexIII (24, 2));
    ASSERT_EQ (dialog.getSkipFirmwareList().size(), 2) << "a group of model 0, or of any byte 0, is dropped";
    EXPECT_EQ (dialog.getSkipFirmwareList()[0].modelId, 17);
    EXPECT_EQ (dialog.getSkipFirmwareList()[1].modelId, 17) << "273 taken as a byte";

    click ("btnFirmwareAvailable");
    ASSERT_NE (panel(), nullptr);
    panel()->getSkipBox()->setToggleState (true, juce::sendNotification);
    // Escape does what Cancel does, the skip box included.
    panel()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpUntil ([&] { return panel() == nullptr && shown ("btnFirmwareAvailable"); }, 10000);
    EXPECT_EQ (panel(), nullptr);
    EXPECT_TRUE (shown ("btnFirmwareAvailable"));
    window.reset();
    // The list is written when the window goes away: the two parsed entries in their normalised
    // form, then the new [16,24,3] appended at the end.
    EXPECT_EQ (juce::PropertiesFile (home.getSettingsFile(), {}).getValue ("SKIP_FW"), "[17,1,5];[17,7,1];[16,24,3];");

    // A new window reads the saved list, so the skipped 24.03 is not offered at this connection.
    auto& again = connect (halvexIII (24, 2));
    EXPECT_FALSE (again.isFirmwareOffered());

    // Forgetting the entry (what a Ctrl-held choice of the model does) offers it again;
    // Cancel with the box unticked removes an entry.
    again.removeSkipFirmwareEntry (16);
    runFirmwareCheck (again);
    EXPECT_TRUE (again.isFirmwareOffered());
    again.setSkipFirmwareEntry (16, 24, 3);
    click ("btnFirmwareAvailable");
    clickInPanel ("btnSkip");
    EXPECT_EQ (again.findSkipFirmwareEntry (16), -1);
}

TEST_F (FirmwareUpdate, FinalVersionDialogNeedsTheNotesRead)
{
    // The eol attribute with installed 24.03 equal to the feed turns the check into the
    // final-version dialog instead of an offer.
    putFeed ("24.3", "fw/halvex3-2403.syx", " compatibility=\"true\" eol=\"true\"");
    auto& dialog = open();
    dialog.onFirmwareVersionReply (halvexIII (24, 3), true);

    ModalDriver driver;
    juce::StringArray seen;
    driver.then ([&] (juce::Component& modal) {
        auto* ok = dynamic_cast<juce::Button*> (ModalDriver::findChild (modal, "btnOkay"));
        auto* box = dynamic_cast<juce::ToggleButton*> (ModalDriver::findChild (modal, "releaseNotesToggle"));
        ASSERT_TRUE (ok != nullptr && box != nullptr);
        seen = { dynamic_cast<juce::Label*> (ModalDriver::findChild (modal, "infoLabel"))->getText(),
                 dynamic_cast<juce::TextEditor*> (ModalDriver::findChild (modal, "infoNotes"))->getText(),
                 juce::String (ok->getX()), ok->isEnabled() ? "enabled" : "disabled",
                 ModalDriver::findChild (modal, "btnCancel")->isVisible() ? "cancel" : "no cancel" };
        writeSnapshot (*modal.getTopLevelComponent(), pictureFile ("firmware-final.png"));
        // Notified synchronously so the OK button's enabled state has already changed when it is
        // read on the next line.
        box->setToggleState (true, juce::sendNotificationSync);
        seen.add (ok->isEnabled() ? "enabled" : "disabled");
        ok->triggerClick();
    });
    dialog.checkFirmwareUpdate();
    EXPECT_TRUE (driver.runUntilDone (15000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    // The expected values: the final-version text, the notes, OK placed at x 232, OK disabled, no
    // Cancel button, and OK enabled once the box is ticked.
    const juce::StringArray expected = { "24.03 is the final firmware version. No future updates are planned.",
                                         "Tuner is faster.\nNew amp models.", "232", "disabled", "no cancel", "enabled" };
    EXPECT_EQ (seen, expected) << seen.joinIntoString (" | ");
    // Confirming the final-version dialog leaves no offer behind.
    EXPECT_FALSE (dialog.isFirmwareOffered());
}

TEST_F (FirmwareUpdate, FailedOrCancelledDownloadsLoadNothing)
{
    struct Case
    {
        const char* name;
        juce::String path;
        AlertBox box;
        bool cancel;
    };
    const Case cases[] = {
        { "missing", "fw/none.syx", AlertBox::warning ("Dexlin", "Download error."), false },
        { "truncated", "truncate/fw/halvex3-2403.syx", AlertBox::warning ("Dexlin", "Download error."), false },
        { "redirected to a file", "redirect/file:///etc/passwd", AlertBox::warning ("Dexlin", "Download error."), false },
        // Held by the server until the case ends: the cancel always comes first, however
        // late the loaded machine runs the click.
        { "cancelled", "held/fw/halvex3-2403.syx", AlertBox::information ("Dexlin", "Update canceled.", true), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The hold is set before the feed and the connection, so the firmware request is already
        // held when the download starts.
        if (c.cancel)
            server.hold ("fw/halvex3-2403.syx");
        putFeed ("24.3", c.path);
        auto& dialog = connect (halvexIII (24, 2));
        click ("btnFirmwareAvailable");

        ModalDriver driver;
        driver.then ([&c] (juce::Component& modal) {
            if (c.cancel)
                juce::Timer::callAfterDelay (400, [m = juce::Component::SafePointer<juce::Component> (&modal)] {
                    if (m != nullptr)
                        if (auto* b = ModalDriver::findChild (*m, "progressCancelButton"))
                            clickComponent (*b);
                });
        });
        // Registers the one alert this case expects; a different title, text or icon turns up in
        // getFailures.
        driver.alert (c.box.title, c.box.text, c.box.icon);
        clickInPanel ("btnDownload");
        EXPECT_TRUE (driver.runUntilDone (15000));
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_FALSE (dialog.isDownloadedFirmwareLoaded());
        EXPECT_TRUE (dialog.getLoadedData().isEmpty());
        pumpUntil ([&] { return shown ("btnFirmwareAvailable"); }, 10000);
        EXPECT_TRUE (shown ("btnFirmwareAvailable")) << "offered again";
        // Released in every case, held or not, because the server persists across the loop and a
        // held file would stall the next case.
        server.release ("fw/halvex3-2403.syx");
        window.reset();
    }
}
} // namespace
