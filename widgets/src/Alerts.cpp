#include <widgets/Alerts.h>

namespace dexlin
{
namespace
{
AlertObserver* observer = nullptr;
std::function<int (const juce::PopupMenu&, juce::Component*)> menuAnswerer;

juce::MessageBoxIconType iconTypeOf (AlertIcon icon)
{
    switch (icon)
    {
        case AlertIcon::info:     return juce::MessageBoxIconType::InfoIcon;
        case AlertIcon::warning:  return juce::MessageBoxIconType::WarningIcon;
        case AlertIcon::question: return juce::MessageBoxIconType::QuestionIcon;
        case AlertIcon::none:     break;
    }
    return juce::MessageBoxIconType::NoIcon;
}
} // namespace

AlertBox AlertBox::warning (const juce::String& title, const juce::String& text, bool modal)
{
    return { AlertIcon::warning, title, text, {}, modal };
}

AlertBox AlertBox::information (const juce::String& title, const juce::String& text, bool modal)
{
    return { AlertIcon::info, title, text, {}, modal };
}

AlertBox AlertBox::okCancel (const juce::String& title, const juce::String& text)
{
    return { AlertIcon::warning, title, text, { "OK", "Cancel" }, true };
}

void setAlertObserver (AlertObserver* newObserver) { observer = newObserver; }
AlertObserver* getAlertObserver() { return observer; }

int showAlert (const AlertBox& box)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto buttons = box.buttons;
    if (buttons.isEmpty())
        buttons.add ("OK");

    auto window = std::make_unique<juce::AlertWindow> (box.title, box.text, iconTypeOf (box.icon));
    for (int i = 0; i < buttons.size(); ++i)
    {
        // Return presses the first button, Escape the last (the only one of a one-button box).
        const auto first = i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress();
        const auto last = i == buttons.size() - 1 ? juce::KeyPress (juce::KeyPress::escapeKey) : juce::KeyPress();
        window->addButton (buttons[i], i + 1, first, last);
    }
    window->setEscapeKeyCancels (true);

    auto& properties = window->getProperties();
    properties.set (alertProperty::title, box.title);
    properties.set (alertProperty::text, box.text);
    properties.set (alertProperty::icon, (int) box.icon);
    properties.set (alertProperty::modal, box.modal);

    if (observer != nullptr)
        observer->alertShown (box, *window);

    if (box.modal)
    {
       #if JUCE_MODAL_LOOPS_PERMITTED
        return window->runModalLoop();
       #else
        jassertfalse;
        return 0;
       #endif
    }

    // The window deletes itself once a button closes it.
    window.release()->enterModalState (true, nullptr, true);
    return 0;
}

void setMenuAnswerer (std::function<int (const juce::PopupMenu&, juce::Component*)> answerer)
{
    menuAnswerer = std::move (answerer);
}

int showMenu (const juce::PopupMenu& menu, juce::Component* target)
{
    if (menuAnswerer)
        return menuAnswerer (menu, target);

    auto options = juce::PopupMenu::Options();
    if (target != nullptr)
        options = options.withTargetComponent (target);

   #if JUCE_MODAL_LOOPS_PERMITTED
    auto shown = menu;
    return shown.showMenu (options);
   #else
    jassertfalse;
    return 0;
   #endif
}
} // namespace dexlin
