/*
 * Implements a rotary slider that draws LFO modulation on top of the normal knob and edits it.
 * attachModulation caches atomic pointers to every slot's destination and amount parameter.
 * isRoutedHere, getArcLength and getArcEnd turn those values, together with the context's voice
 * block, into arc end angles; paint draws these and hitModulationHandle compares a click against
 * them. The mouse handlers turn a press into a pick for the LFO panel, a menu, an amount drag or a
 * fine value drag, and each is tracked by its own flags until mouseUp. A 20 Hz timer compares the
 * arcs and the live value with what was last painted and repaints only on a visible change.
 */
#include "ModSlider.h"

#include "ParameterValue.h"
#include "TessorixLookAndFeel.h"
#include "ValueText.h"
#include "core/VoiceParameterBlock.h"

#include <cmath>

namespace
{
    /** The arc colours, shared by all three LFOs. */
    struct ArcColours
    {
        // The other colours are derived from this base: a faint glow, a near-opaque main stroke
        // and a brighter translucent highlight.
        juce::Colour base { 0xff8bc34a };
        juce::Colour glow = base.withAlpha (0.08f);
        juce::Colour main = base.withAlpha (0.85f);
        juce::Colour highlight = base.brighter (0.5f).withAlpha (0.3f);
    };

    const ArcColours& arcColours()
    {
        // Built on the first call and shared by every knob.
        static const ArcColours colours;
        return colours;
    }

    /** A change of an arc or of the live value smaller than this is not repainted. */
    constexpr float repaintThreshold = 1.0f / 360.0f;

    /** Arc length of a slot that is not routed to the knob. */
    constexpr float notRouted = -2.0f;

    // Angles run clockwise from twelve o'clock, as the slider's rotary angles do, with y growing
    // downwards. Angle 0 gives a point straight above the centre and π/2 gives one to its right.
    juce::Point<float> pointAtAngle (juce::Point<float> centre, float distance, float angle)
    {
        return { centre.x + distance * std::sin (angle), centre.y - distance * std::cos (angle) };
    }
}

//==============================================================================
ModSlider::ModSlider()
{
    // A click on the knob does not jump the value; only dragging changes it.
    setSliderSnapsToMousePosition (false);
    setMouseDragSensitivity (200);
    setWantsKeyboardFocus (false);
    // Hover repaints come from updateRingHover instead, and only when the ring hover state flips.
    setRepaintsOnMouseActivity (false);
}

ModSlider::~ModSlider() = default;

void ModSlider::attachModulation (juce::AudioProcessorValueTreeState& tree, bb::LFODest newDestination)
{
    // The knob can be bound only once; a second call would re-point the cached parameter values.
    jassert (parameterTree == nullptr);

    parameterTree = &tree;
    destination = newDestination;
    setPaintingIsUnclipped (true);

    const auto& ids = getLfoSlotParameterIds();

    for (int i = 0; i < numLfoSlotsTotal; ++i)
    {
        // A pointer stays null for an ID the tree lacks, and isRoutedHere then treats that slot as
        // not routed.
        destinationValues[(size_t) i] = tree.getRawParameterValue (ids.destinations[(size_t) i]);
        amountValues[(size_t) i] = tree.getRawParameterValue (ids.amounts[(size_t) i]);
    }

    // Every slot starts as not routed, which is the state the first timer tick compares against.
    lastArcLengths.fill (notRouted);
    startTimerHz (20);
}

float ModSlider::getLiveModulation() const
{
    // destination counts from 1 while the voice block's mod array counts from 0, so destination 1
    // reads mod[0]. Any destination outside that range, including none (0), reads 0.
    if (context == nullptr || context->voiceBlock == nullptr || destination < 1 || destination > numLfoDestinations)
        return 0.0f;

    return context->voiceBlock->mod[(size_t) (destination - 1)].load (std::memory_order_relaxed);
}

//==============================================================================
bool ModSlider::Ring::contains (juce::Point<float> p) const noexcept
{
    const auto distance = centre.getDistanceFrom (p);
    // The ring is an annulus from 0.55 to 1.2 radii: with radius 40, a click 22 to 48 pixels from
    // the centre counts.
    return distance >= 0.55f * radius && distance <= 1.2f * radius;
}

ModSlider::Ring ModSlider::getRing() const noexcept
{
    // Leaves a one-pixel margin on each side. For a 100×80 knob, w = 98 and h = 78, giving centre
    // (50, 40) and radius 38.
    const auto w = (float) juce::jmax (getWidth() - 2, 0);
    const auto h = (float) juce::jmax (getHeight() - 2, 0);
    return { { 1.0f + w * 0.5f, 1.0f + h * 0.5f }, juce::jmin (w, h) * 0.5f - 1.0f };
}

float ModSlider::getValueAngle()
{
    const auto rotary = getRotaryParameters();
    // Maps the value's proportion of the range linearly onto the rotary span. Proportion 0.5 with
    // angles 1.2π to 2.8π gives 2π.
    return rotary.startAngleRadians
         + (float) valueToProportionOfLength (getValue()) * (rotary.endAngleRadians - rotary.startAngleRadians);
}

bool ModSlider::isRoutedHere (int slotIndex) const noexcept
{
    const auto* value = destinationValues[(size_t) slotIndex];
    // A slot is routed here when its destination choice reads as this knob's destination. A knob
    // without a destination matches no slot, not even slots set to none.
    return value != nullptr && destination != bb::lfoDestNone
        && (int) bb::readParameterValue (value) == destination;
}

float ModSlider::getSlotAmount (int slotIndex) const noexcept
{
    return bb::readParameterValue (amountValues[(size_t) slotIndex]);
}

float ModSlider::getArcLength (int slotIndex) const noexcept
{
    // Integer division recovers the LFO from the flat index that lfoSlotIndex lays out.
    const auto lfo = slotIndex / ParameterIds::numLfoSlots;
    // Without a voice block the level is taken as 1, so the arc shows the bare amount; with one,
    // the arc follows the LFO's current level.
    const auto level = context != nullptr && context->voiceBlock != nullptr
                         ? context->voiceBlock->lfoLevel[(size_t) lfo].load (std::memory_order_relaxed)
                         : 1.0f;
    return level * getSlotAmount (slotIndex);
}

float ModSlider::getArcEnd (int slotIndex, float valueAngle) const noexcept
{
    const auto rotary = getRotaryParameters();
    const auto a0 = rotary.startAngleRadians, a1 = rotary.endAngleRadians;
    // The arc length is a fraction of the whole rotary span, and the end is clamped to that span.
    // With value angle 2π, span 1.6π and amount 0.5, the arc ends at 2.8π; amount 0.8 would reach
    // 3.28π and is cut to 2.8π.
    return juce::jlimit (juce::jmin (a0, a1), juce::jmax (a0, a1), valueAngle + getArcLength (slotIndex) * (a1 - a0));
}

void ModSlider::setSlotParameter (const juce::String& parameterId, float value)
{
    // Values come in the parameter's real range and are normalised here. An unknown ID is ignored.
    if (auto* parameter = parameterTree->getParameter (parameterId))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void ModSlider::clearSlot (int slotIndex)
{
    const auto& ids = getLfoSlotParameterIds();
    // Destination choice 0 means none; amount 0 removes the depth as well.
    setSlotParameter (ids.destinations[(size_t) slotIndex], 0.0f);
    setSlotParameter (ids.amounts[(size_t) slotIndex], 0.0f);
}

//==============================================================================
bool ModSlider::hitModulationHandle (juce::Point<float> position)
{
    const auto ring = getRing();

    if (! ring.contains (position))
        return false;

    const auto valueAngle = getValueAngle();
    const auto a0 = getRotaryParameters().startAngleRadians;

    // The mouse's rotary angle, on the knob's turn (one full turn past a start angle beyond 2π).
    const auto delta = position - ring.centre;
    // atan2 measures from the positive x axis, so adding π/2 moves zero to twelve o'clock,
    // matching pointAtAngle. The result lies between -π/2 and 3π/2.
    auto mouseAngle = std::atan2 (delta.y, delta.x) + juce::MathConstants<float>::halfPi;

    // An angle below the start is moved one turn on. With a start of 1.2π, a click at 0.5π becomes
    // 2.5π. The 0.3 tolerance keeps a click just before the start from jumping a full turn.
    if (mouseAngle < a0 - 0.3f)
        mouseAngle += juce::MathConstants<float>::twoPi;

    int chosen = -1;
    float nearest = 0.0f;

    for (int i = 0; i < numLfoSlotsTotal; ++i)
    {
        if (! isRoutedHere (i))
            continue;

        const auto distance = std::abs (getArcEnd (i, valueAngle) - mouseAngle);

        if (chosen < 0 || distance < nearest)
        {
            chosen = i;
            nearest = distance;
        }
    }

    if (chosen < 0)
        return false;

    amountDragActive = true;
    dragLfo = chosen / ParameterIds::numLfoSlots;
    // Stored as the LFO and a 1-based slot, so mouseDrag can rebuild the flat index with
    // lfoSlotIndex.
    dragSlot = chosen % ParameterIds::numLfoSlots + 1;
    // The drag starts from the stored amount, not from the arc, which is scaled by the LFO level.
    dragAmount = getSlotAmount (chosen);
    return true;
}

//==============================================================================
void ModSlider::updateRingHover (const juce::MouseEvent& e)
{
    const auto ring = getRing();
    // There is no hover while a button is down or when nothing is routed here.
    const auto hover = ! e.mods.isAnyMouseButtonDown() && hasModulation && ring.radius > 0.0f && ring.contains (e.position);

    if (hover != ringHover)
    {
        ringHover = hover;
        repaint();
    }
}

void ModSlider::mouseMove (const juce::MouseEvent& e)
{
    updateRingHover (e);
    Slider::mouseMove (e);
}

void ModSlider::mouseEnter (const juce::MouseEvent& e)
{
    updateRingHover (e);
    Slider::mouseEnter (e);
}

void ModSlider::mouseExit (const juce::MouseEvent& e)
{
    if (ringHover)
    {
        ringHover = false;
        repaint();
    }

    Slider::mouseExit (e);
}

void ModSlider::mouseDown (const juce::MouseEvent& e)
{
    // A pending pick takes the click before anything else, even a right-click.
    if (isAttached() && context != nullptr && context->onKnobPicked)
    {
        // A copy: the callback may clear itself while it runs.
        const auto pick = context->onKnobPicked;
        pick ((bb::LFODest) destination);
        return;
    }

    if (e.mods.isPopupMenu())
    {
        // An unattached knob takes the right-click without showing a menu.
        if (isAttached())
            showModulationMenu();

        return;
    }

    // A hit starts an amount drag. The base slider never sees this press, so its listeners get no
    // drag start.
    if (isAttached() && hitModulationHandle (e.position))
    {
        lastMousePosition = e.position;
        return;
    }

    // Every other press starts the fine value drag from the current value, and the base slider
    // still handles the press.
    valueDragActive = true;
    dragValue = getValue();
    lastMousePosition = e.position;
    Slider::mouseDown (e);
}

void ModSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! amountDragActive && ! valueDragActive)
    {
        Slider::mouseDrag (e);
        return;
    }

    const auto step = e.position - lastMousePosition;
    lastMousePosition = e.position;

    // Each event adds only the step since the last event, taken along whichever axis moved more;
    // rightward and upward moves increase. 500 pixels make 1.0 of proportion or amount, and 4000
    // with Shift: a 50-pixel upward step adds 0.1.
    const auto delta = (std::abs (step.x) > std::abs (step.y) ? step.x : -step.y)
                     / (e.mods.isShiftDown() ? 4000.0f : 500.0f);

    if (amountDragActive)
    {
        // The amount is clamped to -1…1 and written at once, so the host and the timer see each
        // step.
        dragAmount = juce::jlimit (-1.0f, 1.0f, dragAmount + delta);
        setSlotParameter (getLfoSlotParameterIds().amounts[(size_t) lfoSlotIndex (dragLfo, dragSlot)], dragAmount);
        repaint();
    }
    else
    {
        // dragValue keeps the unsnapped value between events, so small steps add up even when
        // setValue rounds the slider to its interval.
        const auto proportion = juce::jlimit (0.0, 1.0, valueToProportionOfLength (dragValue) + (double) delta);
        dragValue = proportionOfLengthToValue (proportion);
        setValue (dragValue, juce::sendNotificationSync);
    }
}

void ModSlider::mouseUp (const juce::MouseEvent& e)
{
    // A value drag ends here and falls through to the base, so the base slider ends its drag as
    // usual.
    valueDragActive = false;

    // An amount drag never reached the base slider, so its mouseUp is skipped as well.
    if (amountDragActive)
    {
        amountDragActive = false;
        dragLfo = dragSlot = -1;
        repaint();
        return;
    }

    Slider::mouseUp (e);
}

void ModSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // With no double-click return, a double-click opens the text box if the knob has one.
    if (isDoubleClickReturnEnabled())
        Slider::mouseDoubleClick (e);
    else if (getTextBoxPosition() != NoTextBox)
        showTextBox();
}

void ModSlider::parentHierarchyChanged()
{
    // Refreshed whenever the knob moves in the hierarchy, so it points at the nearest provider's
    // context, or null.
    context = findModSliderContext (*this);
    Slider::parentHierarchyChanged();
}

//==============================================================================
juce::PopupMenu ModSlider::buildModulationMenu (std::vector<MenuSlot>& menuSlots)
{
    juce::PopupMenu menu;
    menuSlots.clear();

    for (int i = 0; i < numLfoSlotsTotal; ++i)
    {
        if (! isRoutedHere (i))
            continue;

        const MenuSlot slot { i / ParameterIds::numLfoSlots, i % ParameterIds::numLfoSlots + 1, getSlotAmount (i) };
        menuSlots.push_back (slot);

        // Item IDs count from 1 and equal the slot's position in menuSlots plus one, which is how
        // handleModulationMenuResult looks slots up.
        menu.addItem ((int) menuSlots.size(),
                      juce::String::charToString ((juce::juce_wchar) 0x2716) + "  LFO" + juce::String (slot.lfo + 1)
                          + "  " + juce::String (truncatedPercent (slot.amount)) + "%");
    }

    if (! menuSlots.empty())
        menu.addSeparator();

    menu.addItem (100, juce::String::charToString ((juce::juce_wchar) 0x21ba) + "  Reset to Default");

    if (addExtraMenuItems)
    {
        // The owner's IDs start at 200, the range handleModulationMenuResult hands to
        // onExtraMenuItem.
        int nextItemId = 200;
        addExtraMenuItems (menu, nextItemId);
    }

    return menu;
}

void ModSlider::showModulationMenu()
{
    if (! isAttached())
        return;

    std::vector<MenuSlot> menuSlots;
    auto menu = buildModulationMenu (menuSlots);
    menu.setLookAndFeel (&getLookAndFeel());

    // menuSlots is copied into the callback, so a result maps to the slots as they were when the
    // menu opened. The SafePointer skips the result if the knob is deleted before the menu closes.
    menu.showMenuAsync (TessorixLookAndFeel::popupMenuOptionsFor (*this, false).withStandardItemHeight (28),
                        [safe = juce::Component::SafePointer<ModSlider> (this), menuSlots] (int result)
                        {
                            if (safe != nullptr)
                                safe->handleModulationMenuResult (result, menuSlots);
                        });
}

void ModSlider::handleModulationMenuResult (int itemId, const std::vector<MenuSlot>& menuSlots)
{
    // An ID of 0 or below means the menu was dismissed.
    if (! isAttached() || itemId <= 0)
        return;

    if (itemId == 100)
    {
        setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
    }
    else if (itemId <= (int) menuSlots.size())
    {
        // Automation may have moved the slot since the menu opened: only a routing that still
        // drives this knob is removed.
        const auto& slot = menuSlots[(size_t) (itemId - 1)];
        const auto index = lfoSlotIndex (slot.lfo, slot.slot);

        if (isRoutedHere (index))
            clearSlot (index);
    }
    else if (itemId >= 200)
    {
        if (onExtraMenuItem)
            onExtraMenuItem (itemId);
    }
    else
    {
        // IDs between the slot items and 100, or between 100 and 200, do nothing and skip the
        // repaint.
        return;
    }

    repaint();
}

//==============================================================================
bool ModSlider::isInterestedInDragSource (const SourceDetails& details)
{
    // Only an attached knob with a destination accepts a drag, and only a drag whose description
    // starts with "LFO_".
    return isAttached() && destination != bb::lfoDestNone && details.description.toString().startsWith ("LFO_");
}

void ModSlider::itemDragEnter (const SourceDetails&)
{
    dropHighlight = true;
    repaint();
}

void ModSlider::itemDragExit (const SourceDetails&)
{
    dropHighlight = false;
    repaint();
}

void ModSlider::itemDropped (const SourceDetails& details)
{
    // The highlight and the pending link clear even when the drop is rejected below.
    dropHighlight = false;

    if (context != nullptr)
        context->linkInProgress = false;

    repaint();

    if (! isAttached() || destination == bb::lfoDestNone)
        return;

    // The LFO number comes from the digits ending the description, so "LFO_2" gives 2. A
    // description without trailing digits gives 0.
    const auto lfo = details.description.toString().getTrailingIntValue();

    if (lfo < 0 || lfo >= ParameterIds::numLfos)
        return;

    // If the dropped LFO already drives this knob, nothing changes.
    for (int slot = 1; slot <= ParameterIds::numLfoSlots; ++slot)
        if (isRoutedHere (lfoSlotIndex (lfo, slot)))
            return;

    // One destination is driven by at most one LFO: the routing moves to the dropped LFO.
    for (int i = 0; i < numLfoSlotsTotal; ++i)
        if (isRoutedHere (i))
            clearSlot (i);

    // The first slot of that LFO whose destination is none takes the routing, at amount 0.5.
    for (int slot = 1; slot <= ParameterIds::numLfoSlots; ++slot)
    {
        const auto index = lfoSlotIndex (lfo, slot);

        if ((int) bb::readParameterValue (destinationValues[(size_t) index]) == bb::lfoDestNone)
        {
            const auto& ids = getLfoSlotParameterIds();
            setSlotParameter (ids.destinations[(size_t) index], (float) destination);
            setSlotParameter (ids.amounts[(size_t) index], 0.5f);
            return;
        }
    }

    // All eight slots of that LFO are in use: the routing removed above stays removed.
}

//==============================================================================
void ModSlider::timerCallback()
{
    // While the knob is hidden nothing is compared, and the next visible tick repaints
    // unconditionally.
    if (! isShowing())
    {
        timerPrimed = false;
        return;
    }

    std::array<float, numLfoSlotsTotal> arcLengths;
    const auto hadModulation = hasModulation;
    hasModulation = false;

    for (int i = 0; i < numLfoSlotsTotal; ++i)
    {
        const auto routed = isAttached() && isRoutedHere (i);
        // Unrouted slots record notRouted rather than 0, so removing a routing whose arc had
        // length 0 still counts as a change.
        arcLengths[(size_t) i] = routed ? getArcLength (i) : notRouted;
        hasModulation = hasModulation || routed;
    }

    const auto live = getLiveModulation();
    const auto link = context != nullptr && context->linkInProgress;
    const auto linkChanged = link != lastLinkInProgress;
    lastLinkInProgress = link;

    // A change in any flag forces a repaint; otherwise only an arc or the live value moving by
    // more than the threshold does.
    auto changed = ! timerPrimed || hasModulation != hadModulation || linkChanged
                || std::abs (live - lastLiveModulation) > repaintThreshold;

    for (int i = 0; i < numLfoSlotsTotal && ! changed; ++i)
        changed = std::abs (arcLengths[(size_t) i] - lastArcLengths[(size_t) i]) > repaintThreshold;

    if (changed)
    {
        // The last values are updated only on a repaint, so slow drift builds up until it crosses
        // the threshold.
        lastArcLengths = arcLengths;
        lastLiveModulation = live;
        timerPrimed = true;
        repaint();
    }
}

void ModSlider::paint (juce::Graphics& g)
{
    Slider::paint (g);

    if (! isAttached())
        return;

    const auto width = getWidth(), height = getHeight();

    if (dropHighlight)
    {
        // The drop highlight is a translucent disc 6 pixels narrower than the smaller side,
        // centred in the bounds.
        const auto diameter = (float) juce::jmax (juce::jmin (width, height) - 6, 0);
        g.setColour (themePalette[ThemeColour::shadowLight].withAlpha (0.15f));
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (getLocalBounds().toFloat().getCentre()));
    }

    const auto ring = getRing();
    const auto valueAngle = getValueAngle();
    const auto rotary = getRotaryParameters();
    const auto span = rotary.endAngleRadians - rotary.startAngleRadians;
    // Ring hover or an amount drag thickens every arc and brightens its main colour.
    const auto highlighted = ringHover || amountDragActive;
    const auto& colours = arcColours();

    const auto glowColour = highlighted ? colours.base.withAlpha (0.16f) : colours.glow;
    const auto mainColour = highlighted ? (themeIsDark.load (std::memory_order_relaxed) ? colours.base.brighter (0.25f) : colours.base)
                                        : colours.main;
    // Each arc gets three strokes, widest first: glow, main, then highlight.
    const float widths[3] = { highlighted ? 7.0f : 5.0f, highlighted ? 3.6f : 2.8f, highlighted ? 1.4f : 1.0f };
    const juce::Colour strokeColours[3] = { glowColour, mainColour, colours.highlight };

    // smallest and largest collect the reach of all routed arc ends around the value angle; that
    // reach bounds the live needle.
    auto smallest = valueAngle, largest = valueAngle;
    const auto arcRadius = ring.radius - 3.0f;

    for (int i = 0; i < numLfoSlotsTotal; ++i)
    {
        if (! isRoutedHere (i))
            continue;

        const auto end = getArcEnd (i, valueAngle);
        smallest = juce::jmin (smallest, end);
        largest = juce::jmax (largest, end);

        // An arc shorter than 0.01 radians is not drawn but still widens the needle's bounds.
        if (std::abs (end - valueAngle) <= 0.01f)
            continue;

        juce::Path arc;
        // The ends are ordered, so the same call draws an arc whichever way the amount points.
        arc.addCentredArc (ring.centre.x, ring.centre.y, arcRadius, arcRadius, 0.0f,
                           juce::jmin (end, valueAngle), juce::jmax (end, valueAngle), true);

        for (int s = 0; s < 3; ++s)
        {
            g.setColour (strokeColours[s]);
            g.strokePath (arc, juce::PathStrokeType (widths[s], juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
    }

    const auto live = getLiveModulation();

    // The needle shows only with a live value and at least one arc end away from the value angle,
    // and it is clamped to the arcs' reach. With value angle 2π, span 1.6π, live 0.25 and arcs
    // reaching 2.2π, it is drawn at 2.2π rather than 2.4π.
    if (std::abs (live) > 0.001f && smallest != largest)
    {
        const auto angle = juce::jlimit (smallest, largest, valueAngle + live * span);
        g.setColour (themePalette[ThemeColour::accent].withAlpha (0.7f));
        // The needle runs from 0.7 of the radius to one pixel inside the ring.
        g.drawLine ({ pointAtAngle (ring.centre, 0.7f * ring.radius, angle),
                      pointAtAngle (ring.centre, ring.radius - 1.0f, angle) }, 2.2f);
    }
}
