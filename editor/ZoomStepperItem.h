#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The settings menu's "UI Size" row: a minus box, the zoom as a percentage and a plus box.

    A click on minus or plus moves the zoom one level (within 0 and the largest level that fits the
    display), reports the new level index and closes the menu with result 0; the editor applies the
    zoom when the menu's result arrives. The boxes are computed from the row's actual width, since
    the menu stretches its items to its own width.

    Message thread only.
*/
class ZoomStepperItem : public juce::PopupMenu::CustomComponent
{
public:
    ZoomStepperItem (int currentIndex, int maxIndex, std::function<void (int)> onIndexChanged);

    /** -1 over the minus box, +1 over the plus box, else 0. */
    int stepAt (juce::Point<int> position) const;

    int getCurrentIndex() const noexcept    { return currentIndex; }
    int getMaxIndex() const noexcept        { return maxIndex; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

private:
    juce::Rectangle<int> minusBox() const;
    juce::Rectangle<int> percentBox() const;
    juce::Rectangle<int> plusBox() const;
    juce::Rectangle<int> boxEndingAt (int fromRight, int maxWidth) const;

    int currentIndex, maxIndex;
    int hoveredStep = 0;
    std::function<void (int)> onIndexChanged;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomStepperItem)
};
