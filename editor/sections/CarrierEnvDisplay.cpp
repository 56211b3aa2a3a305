/*
 * Draws the ENV3 envelope from the parameters' current values and lets three handles on it be
 * dragged to set those values. Handle positions come from the same EnvelopeTimeline placement that
 * paint draws with, so the hit test, the drawing and the drag agree on where each segment lies. A
 * mouse-down on a handle opens a change gesture for every parameter that handle moves, and each
 * drag maps the pointer back into plain values. Mouse-up closes the gestures, and the timer
 * repaints when the values change by any other route.
 */
#include "CarrierEnvDisplay.h"

#include "SectionKit.h"
#include "editor/Theme.h"

namespace
{
    constexpr float handleHitRadius = 8.0f;

    /** The parameters each handle moves. */
    const std::array<juce::StringArray, 3>& handleParameters()
    {
        // Indexed by handle: 0 is attack, 1 is decay and sustain together, and 2 is release. This
        // order must match getHandlePositions and the cases of mouseDrag.
        static const std::array<juce::StringArray, 3> ids { juce::StringArray { "ENV3_A" },
                                                            juce::StringArray { "ENV3_D", "ENV3_S" },
                                                            juce::StringArray { "ENV3_R" } };
        return ids;
    }
}

CarrierEnvDisplay::CarrierEnvDisplay (juce::AudioProcessorValueTreeState& treeToUse)
    : tree (treeToUse)
{
    startTimerHz (sectionkit::displayTimerHz);
}

CarrierEnvDisplay::~CarrierEnvDisplay()
{
    // A display destroyed mid-drag still closes its gestures.
    if (dragIndex >= 0)
        setGestures (dragIndex, false);
}

//==============================================================================
CarrierEnvDisplay::Values CarrierEnvDisplay::readValues() const
{
    return { attack.get(), decay.get(), sustain.get(), release.get() };
}

juce::Rectangle<float> CarrierEnvDisplay::getDrawingArea() const noexcept
{
    return { 6.0f, 4.0f, (float) juce::jmax (0, getWidth() - 12), (float) juce::jmax (0, getHeight() - 8) };
}

EnvelopeTimeline CarrierEnvDisplay::timeline() const noexcept
{
    const auto area = getDrawingArea();
    return { area.getX(), area.getWidth() };
}

bool CarrierEnvDisplay::hasDrawingArea() const noexcept
{
    const auto area = getDrawingArea();
    return area.getWidth() >= 1.0f && area.getHeight() >= 1.0f;
}

std::array<juce::Point<float>, 3> CarrierEnvDisplay::getHandlePositions() const
{
    const auto area = getDrawingArea();
    const auto v = readValues();
    const auto x = timeline().place (v.attack, v.decay, v.release);
    // Sustain 1 puts the decay handle at the area's top and 0 at its bottom: with the top at 4 and
    // a height of 100, a sustain of 0.75 gives y 29.
    const auto sustainY = area.getY() + (1.0f - v.sustain) * area.getHeight();

    return { juce::Point<float> { x.attack, area.getY() },
             juce::Point<float> { x.decay, sustainY },
             juce::Point<float> { x.release, area.getBottom() } };
}

int CarrierEnvDisplay::hitTestHandle (juce::Point<float> point) const
{
    const auto handles = getHandlePositions();

    // Handles are tried in order, so where two overlap, the earlier one wins.
    for (int i = 0; i < (int) handles.size(); ++i)
        if (handles[(size_t) i].getDistanceFrom (point) < handleHitRadius)
            return i;

    return -1;
}

void CarrierEnvDisplay::setEnvelopeValue (const juce::String& parameterId, float value)
{
    sectionkit::setPlainValueNotifyingHost (tree, parameterId, value);
}

//==============================================================================
void CarrierEnvDisplay::paint (juce::Graphics& g)
{
    g.setColour (themePalette[ThemeColour::displayBackground]);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);

    if (! hasDrawingArea())
        return;

    const auto area = getDrawingArea();
    const auto v = readValues();
    const auto line = timeline();
    const auto accent = themePalette[ThemeColour::accent];
    line.draw (g, line.place (v.attack, v.decay, v.release), area.getBottom(), area.getY(),
               area.getY() + (1.0f - v.sustain) * area.getHeight(), accent, 0.08f);

    const auto handles = getHandlePositions();

    for (int i = 0; i < (int) handles.size(); ++i)
    {
        const auto dragged = i == dragIndex;
        const auto hovered = i == hoverIndex;
        const auto radius = dragged ? 5.0f : (hovered ? 4.5f : 3.5f);
        const auto centre = handles[(size_t) i];

        if (dragged || hovered)
        {
            g.setColour (accent.withAlpha (0.25f));
            g.fillEllipse (juce::Rectangle<float> (2.0f * (radius + 2.0f), 2.0f * (radius + 2.0f)).withCentre (centre));
        }

        g.setColour (accent);
        g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
    }
}

//==============================================================================
void CarrierEnvDisplay::setHover (int index)
{
    if (index == hoverIndex)
        return;

    hoverIndex = index;
    setMouseCursor (index >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void CarrierEnvDisplay::mouseMove (const juce::MouseEvent& e)
{
    setHover (hasDrawingArea() ? hitTestHandle (e.position) : -1);
}

void CarrierEnvDisplay::mouseExit (const juce::MouseEvent&)
{
    // While a drag is on, the hover stays on the dragged handle even off the component; mouseUp
    // resets it.
    if (dragIndex < 0)
        setHover (-1);
}

void CarrierEnvDisplay::setGestures (int handle, bool begin)
{
    for (const auto& id : handleParameters()[(size_t) handle])
        if (auto* parameter = tree.getParameter (id))
            begin ? parameter->beginChangeGesture() : parameter->endChangeGesture();
}

void CarrierEnvDisplay::mouseDown (const juce::MouseEvent& e)
{
    // A drag still marked as open has its gestures closed first, so begin and end calls stay
    // paired.
    if (dragIndex >= 0)
        setGestures (dragIndex, false);

    dragIndex = hasDrawingArea() ? hitTestHandle (e.position) : -1;

    if (dragIndex >= 0)
    {
        setGestures (dragIndex, true);
        repaint();
    }
}

void CarrierEnvDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (dragIndex < 0 || ! hasDrawingArea())
        return;

    const auto area = getDrawingArea();
    const auto line = timeline();
    const auto v = readValues();
    // Each case inverts its handle's placement. It takes the pointer's distance from the area's
    // left edge, less the widths of the segments before the handle at their current values. That
    // distance, as a fraction of the handle's own segment width, goes back to seconds through
    // timeAt. The setter clamps the result to the parameter's range.
    const auto fx = e.position.x - area.getX();
    const auto attackSpan = EnvelopeTimeline::share (v.attack, EnvelopeTimeline::maxAttackDecaySeconds) * line.segment();

    switch (dragIndex)
    {
        case 0:
            setEnvelopeValue ("ENV3_A", EnvelopeTimeline::timeAt (fx / line.segment(), EnvelopeTimeline::maxAttackDecaySeconds));
            break;

        case 1:
            setEnvelopeValue ("ENV3_D", EnvelopeTimeline::timeAt ((fx - attackSpan) / line.segment(),
                                                                  EnvelopeTimeline::maxAttackDecaySeconds));
            // The decay handle also sets sustain from its height: the area's top is 1, its bottom
            // 0, and a pointer above or below is clamped to that range.
            setEnvelopeValue ("ENV3_S", juce::jlimit (0.0f, 1.0f, 1.0f - (e.position.y - area.getY()) / area.getHeight()));
            break;

        case 2:
        {
            const auto decaySpan = EnvelopeTimeline::share (v.decay, EnvelopeTimeline::maxAttackDecaySeconds) * line.segment();
            // The release segment starts after attack, decay and the hold width, and is scaled by
            // releaseSpan and maxReleaseSeconds rather than the shared segment width.
            setEnvelopeValue ("ENV3_R", EnvelopeTimeline::timeAt ((fx - (attackSpan + decaySpan + line.hold())) / line.releaseSpan(),
                                                                  EnvelopeTimeline::maxReleaseSeconds));
            break;
        }

        default:
            break;
    }

    repaint();
}

void CarrierEnvDisplay::mouseUp (const juce::MouseEvent& e)
{
    if (dragIndex >= 0)
    {
        setGestures (dragIndex, false);
        dragIndex = -1;
        repaint();
    }

    // Hover is recomputed only for a pointer still inside, since mouseExit is ignored during a
    // drag.
    setHover (contains (e.getPosition()) && hasDrawingArea() ? hitTestHandle (e.position) : -1);
}

//==============================================================================
void CarrierEnvDisplay::timerCallback()
{
    const auto v = readValues();
    // Distinct weights make it unlikely that a change in one value is cancelled out in the sum by
    // an equal change in another.
    const auto sum = v.attack + 3.17f * v.decay + 5.41f * v.sustain + 7.83f * v.release;

    // lastHoverIndex starts at -2, which hoverIndex never takes, so the first tick always
    // repaints.
    if (hoverIndex != lastHoverIndex || std::abs (sum - lastChecksum) > 0.0001f)
    {
        lastChecksum = sum;
        lastHoverIndex = hoverIndex;
        repaint();
    }
}
