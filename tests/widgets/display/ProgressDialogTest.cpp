// The progress window's worker against a second thread that reports progress; built
// under ThreadSanitizer too.
#include <widgets/TVXBorderedImage.h>

#include "DisplayTestSupport.h"

#include <mutex>
#include <thread>

using namespace dexlin;
using namespace dexlin::test;

namespace
{
struct RecordingDialog : TVXProgressDialog
{
    using TVXProgressDialog::TVXProgressDialog;
    ~RecordingDialog() override { stopThread (5000); }

    std::vector<double> shownValues()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return shown;
    }

protected:
    void progressShown (double value) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        shown.push_back (value);
    }

private:
    std::mutex mutex;
    std::vector<double> shown;
};

template <typename Predicate>
bool waitFor (Predicate done) // bounded against a hang only
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 60000u;
    while (! done() && juce::Time::getMillisecondCounter() < giveUp)
        juce::Thread::sleep (1);
    return done();
}
} // namespace

TEST (ProgressDialog, WorkerCopiesEachNewValueFromAReportingThread)
{
    RecordingDialog dialog ("Sending", "Sending the bank...", true);
    dialog.startThread();

    std::thread reporter ([&dialog] {
        for (const auto value : { 0.1, 0.5, 0.5, 1.0, 1.0 })
        {
            dialog.setRequestedProgress (value);
            waitFor ([&] { return dialog.getShownProgress() == value; });
        }
    });
    reporter.join();

    ASSERT_TRUE (waitFor ([&] { return dialog.shownValues().size() >= 3; }));
    EXPECT_EQ (dialog.getShownProgress(), 1.0);
    // A value requested twice reaches the window once.
    EXPECT_EQ (dialog.shownValues(), (std::vector<double> { 0.1, 0.5, 1.0 }));

    // The worker sleeps between passes and still stops on request.
    EXPECT_TRUE (dialog.stopThread (30000));
    EXPECT_FALSE (dialog.isThreadRunning());
}

TEST (ProgressDialog, StopsWithoutEverBeingShown)
{
    auto dialog = std::make_unique<TVXProgressDialog> ("Saving", "", false);
    dialog->startThread();
    dialog->setRequestedProgress (0.25);
    ASSERT_TRUE (waitFor ([&] { return dialog->getShownProgress() == 0.25; }));
    dialog.reset();  // stops its own worker before its members go
}
