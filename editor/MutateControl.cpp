/*
 * Draws and drives a pill-shaped Mutate button that flows through two concave necks into a round
 * amount dial. Geometry turns the component's bounds into every measure, and paint, hitTest and
 * each mouse handler build a fresh one, so they all follow the current size. The mouse is split by
 * distance from the dial centre: within dialHitRadius it adjusts amount by drag, wheel or
 * double-click, and elsewhere on the outline it runs a press that fires onMutate on release.
 * amount, pressed, hovered and the drag fields are the shared state, and setAmount and setHovered
 * repaint only when a value changes.
 */
#include "MutateControl.h"

#include "TessorixLookAndFeel.h"

namespace
{
    // The amount a double-click on the dial restores, equal to the initial value of amount.
    constexpr float defaultAmount = 0.25f;
    // A drag of this many pixels, counting rightward and upward movement together, covers the
    // whole 0 to 1 range: 125 pixels adds 0.5.
    constexpr float dragPixelsPerRange = 250.0f;
    // Amount per unit of the wheel's deltaY, before clamping: a delta of 1 adds 0.15.
    constexpr float wheelStep = 0.15f;

    // The amount arc: from 216 degrees through 288 degrees of travel (clockwise from 12 o'clock).
    constexpr float arcStart = 1.2f * juce::MathConstants<float>::pi;
    constexpr float arcSpan = 1.6f * juce::MathConstants<float>::pi;
    // Arcs shorter than this many radians are not stroked; on the value side that means any amount
    // below about 0.01 (0.05 / 1.6π).
    constexpr float minimumArc = 0.05f;
}

//==============================================================================
MutateControl::Geometry::Geometry (juce::Rectangle<float> bounds)
    : w (bounds.getWidth()), h (bounds.getHeight())
{
    // Worked for 80 by 24 bounds: cy 12, r 11, n 2.86, dx 68, a 8.91, b 10.62, px 46.76, phi about
    // 0.87 rad, contactX 55.2 and dialHitRadius 14.6; the shape keeps a 1-pixel margin at the top,
    // bottom and right.
    cy = h * 0.5f;
    r = (h - 2.0f) * 0.5f;
    n = 0.26f * r;
    dx = w - 1.0f - r;
    a = 0.55f * r + n;
    // b puts each neck centre at distance r + n from the pill's end centre, and since dx = px +
    // 2b, also from the dial centre, so each neck circle touches both; jmax keeps the square
    // root's argument from going negative.
    b = std::sqrt (juce::jmax ((r + n) * (r + n) - a * a, 0.0f));
    px = dx - 2.0f * b;
    phi = std::atan2 (b, a);
    // contactX and the point measured for dialHitRadius lie where the upper neck touches the
    // pill's end circle, so the dial's hit circle reaches over both necks.
    contactX = px + b * r / (r + n);
    dialHitRadius = juce::Point<float> (dx, cy).getDistanceFrom ({ contactX, cy - a * r / (r + n) });
}

bool MutateControl::Geometry::isOnDial (juce::Point<float> p) const
{
    return p.getDistanceFrom (dialCentre()) <= dialHitRadius;
}

juce::Path MutateControl::Geometry::outline() const
{
    constexpr auto pi = juce::MathConstants<float>::pi;

    juce::Path p;
    // Traced clockwise from the top of the left end: top edge, pill end circle to the joint angle,
    // upper neck turned the other way (concave), dial round its right side, lower neck, pill end
    // circle again, bottom edge, left semicircle; angles run clockwise from 12 o'clock.
    p.startNewSubPath (r + 1.0f, cy - r);
    p.lineTo (px, cy - r);
    p.addCentredArc (px, cy, r, r, 0.0f, 0.0f, phi);
    p.addCentredArc (px + b, cy - a, n, n, 0.0f, phi + pi, pi - phi);
    p.addCentredArc (dx, cy, r, r, 0.0f, -phi, phi + pi);
    p.addCentredArc (px + b, cy + a, n, n, 0.0f, phi, -phi);
    p.addCentredArc (px, cy, r, r, 0.0f, pi - phi, pi);
    p.lineTo (r + 1.0f, cy + r);
    p.addCentredArc (r + 1.0f, cy, r, r, 0.0f, pi, 2.0f * pi);
    p.closeSubPath();
    return p;
}

//==============================================================================
MutateControl::MutateControl()
{
    setPaintingIsUnclipped (true);
    setTitle ("Mutate");
}

bool MutateControl::hitTest (int x, int y)
{
    // Only points inside the traced outline take the mouse, so the corners around the round ends
    // and the necks pass clicks through.
    return geometry().outline().contains ((float) x, (float) y);
}

bool MutateControl::isOnPill (juce::Point<float> p) const
{
    const auto g = geometry();
    // The pill is the outline minus the dial's hit circle, so the necks count as dial.
    return g.outline().contains (p) && ! g.isOnDial (p);
}

void MutateControl::setAmount (float newAmount)
{
    newAmount = juce::jlimit (0.0f, 1.0f, newAmount);

    if (newAmount != amount)
    {
        amount = newAmount;
        repaint();
    }
}

void MutateControl::setHovered (bool shouldBeHovered)
{
    if (shouldBeHovered != hovered)
    {
        hovered = shouldBeHovered;
        repaint();
    }
}

void MutateControl::mouseMove (const juce::MouseEvent& e)
{
    // Hover lights only the pill, so a pointer over the dial counts as not hovering.
    setHovered (! geometry().isOnDial (e.position));
}

void MutateControl::mouseEnter (const juce::MouseEvent& e)
{
    mouseMove (e);
}

void MutateControl::mouseExit (const juce::MouseEvent&)
{
    setHovered (false);
}

void MutateControl::mouseDown (const juce::MouseEvent& e)
{
    // The drag is measured from this press, so the start amount and position are kept.
    if (geometry().isOnDial (e.position))
    {
        dialDragActive = true;
        dragStartAmount = amount;
        dragStartPosition = e.position;
        return;
    }

    pressed = true;
    // hovered is dropped so that the face is drawn unlit while the pill is held.
    hovered = false;
    repaint();
}

void MutateControl::mouseDrag (const juce::MouseEvent& e)
{
    if (dialDragActive)
    {
        const auto moved = e.position - dragStartPosition;
        // Measured from the press, not from the last event: from 0.25, 50 pixels right and 25 up
        // give 0.25 + 75 / 250 = 0.55. Because the start stays fixed, a drag that goes past either
        // end must come back past the clamp before the value moves again.
        setAmount (dragStartAmount + (moved.x - moved.y) / dragPixelsPerRange);
        return;
    }

    // Dragging a pill press off the pill drops the pressed look and dragging back restores it;
    // pressed is what mouseUp reads to decide whether to fire.
    if (const auto onPill = isOnPill (e.position); onPill != pressed)
    {
        pressed = onPill;
        repaint();
    }
}

void MutateControl::mouseUp (const juce::MouseEvent& e)
{
    // Fires only for a pill press that is still over the pill; the dial flag is cleared either way
    // so the next press starts fresh.
    const auto fires = ! dialDragActive && pressed;
    dialDragActive = false;

    if (! fires)
        return;

    pressed = false;
    hovered = isOnPill (e.position);
    repaint();

    // The callback runs after the press state is reset, with the amount at the moment of release.
    if (onMutate != nullptr)
        onMutate (amount);
}

void MutateControl::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (geometry().isOnDial (e.position))
        setAmount (defaultAmount);
}

void MutateControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (geometry().isOnDial (e.position))
        setAmount (amount + wheelStep * (wheel.isReversed ? -wheel.deltaY : wheel.deltaY));
}

//==============================================================================
void MutateControl::paint (juce::Graphics& g)
{
    const auto geo = geometry();
    const auto outline = geo.outline();
    const auto pill = geo.pill();

    themeShadows[14].drawForPath (g, outline);
    themeShadows[15].drawForPath (g, outline);

    const auto face = colourOf (ThemeColour::background);
    // The face brightens slightly only while hovered and not pressed.
    g.setColour (hovered && ! pressed ? face.brighter (0.03f) : face);
    g.fillPath (outline);

    if (pressed)
    {
        juce::Path pillShape;
        pillShape.addRoundedRectangle (pill, geo.r);

        // The pill's inset shadow stops at the dial.
        juce::Path withoutDial;
        // With even-odd filling, the dial circle becomes a hole in the enlarged rectangle, so
        // clipping to the pill and then to this shape leaves the pill minus the dial.
        withoutDial.addRectangle (pill.expanded (10.0f));
        withoutDial.addEllipse (juce::Rectangle<float> (2.0f * geo.dialHitRadius, 2.0f * geo.dialHitRadius)
                                    .withCentre (geo.dialCentre()));
        withoutDial.setUsingNonZeroWinding (false);

        // The clip reductions end with this scope, before the label and dial are drawn.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (pillShape);
        g.reduceClipRegion (withoutDial);
        TessorixLookAndFeel::drawInsetShadows (g, pillShape, 1);
    }

    g.setColour (colourOf (ThemeColour::text));
    g.setFont (monospacedFont (11.0f));
    // The label spans from the left margin to contactX, the part of the pill left of the dial.
    g.drawText ("Mutate", juce::Rectangle<float> (1.0f, 1.0f, geo.contactX - 1.0f, geo.h - 2.0f),
                juce::Justification::centred, true);

    // The dial's body.
    TessorixLookAndFeel::drawKnobCap (g, geo.dial().reduced (0.22f * geo.r), face);

    // The amount arc, the rest of the track and the pointer.
    const auto centre = geo.dialCentre();
    const auto arcRadius = geo.r - 4.0f;
    // At amount 0 the pointer sits at arcStart and at 1 at arcStart + arcSpan; at 0.25 it is at
    // 1.2π + 0.4π = 1.6π.
    const auto amountAngle = arcStart + arcSpan * amount;
    const auto accent = colourOf (ThemeColour::accent);
    const auto shadowDark = colourOf (ThemeColour::shadowDark);

    const auto arcPath = [&] (float from, float to)
    {
        juce::Path p;
        p.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, from, to, true);
        return p;
    };

    const auto stroke = [&] (const juce::Path& p, float width, juce::Colour colour)
    {
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };

    // The value arc is stroked three times: a wide faint halo, the main line, then a thin brighter
    // highlight.
    if (amountAngle - arcStart > minimumArc)
    {
        const auto valueArc = arcPath (arcStart, amountAngle);
        stroke (valueArc, 5.0f, accent.withAlpha (0.08f));
        stroke (valueArc, 1.8f, accent.withAlpha (0.85f));
        stroke (valueArc, 0.8f, accent.brighter (0.6f).withAlpha (0.4f));
    }

    // The remaining track runs from the pointer to the end of the travel.
    if (arcStart + arcSpan - amountAngle > minimumArc)
        stroke (arcPath (amountAngle, arcStart + arcSpan), 2.0f, shadowDark.withAlpha (0.18f));

    const auto along = [&] (float distance)
    {
        return centre.getPointOnCircumference (distance, amountAngle);
    };

    g.setColour (shadowDark.withAlpha (0.55f));
    // The pointer runs from 0.3r to 0.62r out from the centre along the amount angle.
    g.drawLine ({ along (0.3f * geo.r), along (0.62f * geo.r) }, 2.0f);
}
