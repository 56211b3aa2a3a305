#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The preset bar's Mutate button with its amount dial: a pill labelled "Mutate" whose right end
    flows through two concave necks into a round dial.

    A press on the pill mutates the sound by the dial's amount when it is released over the pill.
    The dial sets the amount (0 ... 1, 0.25 at first): drag right or up to raise it (250 pixels
    for the whole range), turn the wheel over it (0.15 per wheel step), double-click it for 0.25.
    Only the outline takes the mouse.

    Message thread only.
*/
class MutateControl : public juce::Component
{
public:
    MutateControl();

    /** The shape at a size: every measure the drawing and the mouse use. */
    struct Geometry
    {
        explicit Geometry (juce::Rectangle<float> bounds);

        float w, h;
        float cy;               // centre line
        float r;                // dial radius
        float n;                // neck radius
        float dx;               // dial centre x
        float a, b;             // neck centre offsets from the pill's end circle (vertical, horizontal)
        float px;               // centre x of the pill's right end circle
        float phi;              // joint angle
        float contactX;         // where the pill meets the dial, and where the label ends
        float dialHitRadius;    // the dial takes the mouse within this distance of its centre

        juce::Rectangle<float> pill() const     { return { 1.0f, 1.0f, px + r - 1.0f, h - 2.0f }; }
        juce::Rectangle<float> dial() const     { return { dx - r, cy - r, 2.0f * r, 2.0f * r }; }
        juce::Point<float> dialCentre() const   { return { dx, cy }; }

        bool isOnDial (juce::Point<float> p) const;

        /** The pill, the necks and the dial as one closed shape. */
        juce::Path outline() const;
    };

    Geometry geometry() const       { return Geometry (getLocalBounds().toFloat()); }

    //==============================================================================
    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** A press on the pill, with the dial's amount. */
    std::function<void (float amount)> onMutate;

    float amount = 0.25f;
    bool pressed = false;
    bool hovered = false;
    bool dialDragActive = false;
    float dragStartAmount = 0.25f;
    juce::Point<float> dragStartPosition;

private:
    bool isOnPill (juce::Point<float>) const;
    void setAmount (float newAmount);
    void setHovered (bool);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MutateControl)
};
