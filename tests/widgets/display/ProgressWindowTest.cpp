// The progress window shown for real: the worker's value reaches its bar, the window is
// saved as <build>/tests/widgets/widget-gallery-progress.png, and Cancel stops the worker.
// The framework's own bar reads the window's value on its timer without a lock, so this
// test stays out of the ThreadSanitizer build.
#include <widgets/TVXBorderedImage.h>

#include "DisplayTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
juce::AlertWindow* findAlertWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            return window;
    return nullptr;
}

template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
    return nullptr;
}
} // namespace

TEST (ProgressWindow, ShowsTheWorkersValueAndStopsOnCancel)
{
    TVXProgressDialog dialog ("Sending bank", "Sending preset 12 of 24", true);
    dialog.launchThread();
    dialog.setRequestedProgress (0.5);
    ASSERT_TRUE (pumpUntil ([&] { return dialog.getShownProgress() == 0.5; }));

    auto* window = findAlertWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (window->isCurrentlyModal (false));
    auto* bar = findChild<juce::ProgressBar> (*window);
    ASSERT_NE (bar, nullptr);
    // Half the bar is filled: its left quarter differs from its right quarter. The bar
    // catches up with the value on its own timer, at its own pace: on a loaded machine that
    // takes longer than any fixed wait, so the picture is taken until it shows it.
    const auto barArea = bar->getBoundsInParent();
    juce::Image snapshot;
    juce::Colour left, right;
    pumpUntil ([&] {
        snapshot = window->createComponentSnapshot (window->getLocalBounds());
        left = snapshot.getPixelAt (barArea.getX() + barArea.getWidth() / 4, barArea.getCentreY());
        right = snapshot.getPixelAt (barArea.getX() + barArea.getWidth() * 3 / 4, barArea.getCentreY());
        return left != right;
    });
    EXPECT_NE (left, right);

    const juce::File file (DEXLIN_PROGRESS_WINDOW_PATH);
    ASSERT_NO_FATAL_FAILURE (savePng (snapshot, file));

    auto* cancel = findChild<juce::TextButton> (*window);
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! dialog.isThreadRunning(); }));
    EXPECT_FALSE (window->isCurrentlyModal (false));
}
