// The modulation-aware knob: the slot ID table, drops, amount and value drags, the handle picked
// on the ring, the right-click menu and its results, pick mode, the live value, the arcs drawn and
// the timer's repaints.

#include "EditorTestSupport.h"

#include "core/VoiceParameterBlock.h"
#include "editor/ModSlider.h"
#include "tests/LayoutProcessor.h"

#include <map>

using namespace editortest;

namespace
{
    /** Stands in for the editor: the provider of the knobs' context. */
    struct ContextOwner : juce::Component, ModSliderContextProvider
    {
        // Knobs reach this context only while they are children of the owner; the live-modulation
        // test shows that a removed knob reads nothing.
        ModSliderContext* getModSliderContext() override    { return &context; }
        // The tests set its voiceBlock, linkInProgress and onKnobPicked directly, in place of an
        // editor.
        ModSliderContext context;
    };

    // One LFO slot as read back from the raw parameter values: destination index and amount.
    struct SlotState
    {
        int destination = 0;
        float amount = 0.0f;
        // Amounts are compared within 1e-4 because the stored value on the amount grid is not
        // bit-exact to the float literal the test wrote.
        bool operator== (const SlotState& o) const   { return destination == o.destination && std::abs (amount - o.amount) < 1e-4f; }
    };

    // Lets gtest print slots and slot maps in failure messages.
    std::ostream& operator<< (std::ostream& os, const SlotState& s)  { return os << "{" << s.destination << ", " << s.amount << "}"; }

    using SlotKey = std::pair<int, int>;    // lfo 0..2, slot 1..8

    // The left press edits, the right press opens the menu, and Shift with the left press drags at
    // the fine rate.
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys shiftLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

    // The destination the fixture's knob is attached to; routings to other destinations must never
    // be touched by it.
    constexpr auto knobDestination = bb::lfoDestCutoff;
}

class ModSliderTest : public ThemedTest
{
protected:
    // The 58 x 58 bounds with no text box make the ring radius 27, centred at (29, 29), which
    // onRing and the hit tests depend on.
    void SetUp() override
    {
        ThemedTest::SetUp();
        owner.setSize (120, 120);
        // The live value the knob shows comes from this block's mod entries.
        owner.context.voiceBlock = &block;
        owner.setLookAndFeel (lookAndFeel.get());

        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setRange (0.0, 1.0);
        knob.setValue (0.5, juce::dontSendNotification);
        knob.setBounds (30, 30, 58, 58);
        owner.addAndMakeVisible (knob);
        // From here the knob reads and writes the LFO slot parameters of this state.
        knob.attachModulation (processor.state, knobDestination);
    }

    void TearDown() override
    {
        owner.setLookAndFeel (nullptr);
        ThemedTest::TearDown();
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.state.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    void setParameter (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        // Takes a plain value, such as a destination index or a signed amount, and converts it to
        // the parameter's 0-to-1 range first.
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // Destination 0 with amount 0 is what the tests use to clear a slot, and it is what a removed
    // slot reads back as.
    void route (int lfo, int slot, int destination, float amount)
    {
        const auto& ids = getLfoSlotParameterIds();
        // lfoSlotIndex flattens the (lfo, slot) pair into the 24-entry id table.
        setParameter (ids.destinations[(size_t) lfoSlotIndex (lfo, slot)], (float) destination);
        setParameter (ids.amounts[(size_t) lfoSlotIndex (lfo, slot)], amount);
    }

    SlotState slot (int lfo, int slot)
    {
        const auto& ids = getLfoSlotParameterIds();
        return { (int) processor.state.getRawParameterValue (ids.destinations[(size_t) lfoSlotIndex (lfo, slot)])->load(),
                 processor.state.getRawParameterValue (ids.amounts[(size_t) lfoSlotIndex (lfo, slot)])->load() };
    }

    // A snapshot of all 24 slots. A case can list only the slots it expects to change and still
    // catch a write to any other slot.
    std::map<SlotKey, SlotState> allSlots()
    {
        std::map<SlotKey, SlotState> slots;

        for (int lfo = 0; lfo < 3; ++lfo)
            for (int s = 1; s <= 8; ++s)
                slots[{ lfo, s }] = slot (lfo, s);

        return slots;
    }

    // Event and originator are the same component. The drag flag is set whenever the position
    // differs from the press position, and the click count is 1.
    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods, juce::Point<float> downPosition,
                            juce::Component* target = nullptr)
    {
        const auto now = juce::Time::getCurrentTime();
        auto* component = target != nullptr ? target : &knob;
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 component, component, now, downPosition, now, 1, position != downPosition };
    }

    /** Presses at a point, drags through the steps (each relative to the last), releases. */
    void drag (juce::Point<float> from, std::initializer_list<juce::Point<float>> steps, juce::ModifierKeys mods = left)
    {
        // Every drag event carries the original press position, as JUCE's own drag events do.
        knob.mouseDown (event (from, mods, from));
        auto at = from;

        for (auto step : steps)
        {
            at += step;
            knob.mouseDrag (event (at, mods, from));
        }

        // The release reports no buttons held, as a real mouse-up does.
        knob.mouseUp (event (at, mods.withoutMouseButtons(), from));
    }

    /** A point on the ring (at 0.85 of its radius) at a rotary angle. */
    juce::Point<float> onRing (float angle) const
    {
        // Angle 0 points up and angles grow clockwise. For example, angle 0 gives (29, 29 -
        // 22.95).
        const auto r = 58.0f / 2.0f - 2.0f;   // local bounds 58 x 58: radius min (56, 56) / 2 - 1
        return { 29.0f + 0.85f * r * std::sin (angle), 29.0f - 0.85f * r * std::cos (angle) };
    }

    float valueAngle()
    {
        const auto rotary = knob.getRotaryParameters();
        // The value's position along the knob's turn, converted to an angle; 0.5 lands midway
        // between the start and end angles.
        return rotary.startAngleRadians + (float) knob.valueToProportionOfLength (knob.getValue()) * span();
    }

    float span() const
    {
        const auto rotary = knob.getRotaryParameters();
        return rotary.endAngleRadians - rotary.startAngleRadians;
    }

    // The knob's centre, which lies well inside the ring and so never hits a handle.
    const juce::Point<float> centre { 29.0f, 29.0f };

    // Declared before the knob, so it is destroyed after the knob that is attached to its state,
    // since members are destroyed in reverse order.
    LayoutProcessor processor;
    VoiceParameterBlock block;
    ContextOwner owner;
    ModSlider knob;
};

//==============================================================================
TEST_F (ModSliderTest, SlotParameterIdTable)
{
    const auto& ids = getLfoSlotParameterIds();

    // Eight entries per LFO, with names counting from 1. Index 8 is LFO2's first slot and index 13
    // is LFO2's sixth.
    EXPECT_EQ (ids.destinations[0], "LFO1_DEST1");
    EXPECT_EQ (ids.destinations[8], "LFO2_DEST1");
    EXPECT_EQ (ids.destinations[23], "LFO3_DEST8");
    EXPECT_EQ (ids.amounts[0], "LFO1_AMT1");
    EXPECT_EQ (ids.amounts[13], "LFO2_AMT6");
    EXPECT_EQ (ids.amounts[23], "LFO3_AMT8");

    // Every id in the table must exist in the processor's state.
    for (int i = 0; i < numLfoSlotsTotal; ++i)
    {
        EXPECT_NE (processor.state.getParameter (ids.destinations[(size_t) i]), nullptr) << i;
        EXPECT_NE (processor.state.getParameter (ids.amounts[(size_t) i]), nullptr) << i;
    }
}

TEST_F (ModSliderTest, DroppingAnLfo)
{
    // A second destination, used to fill slots that must not count as routings to this knob.
    constexpr int other = bb::lfoDestVolume;

    struct Case
    {
        const char* name;
        const char* description;
        std::vector<std::tuple<int, int, int, float>> routes;     // lfo, slot, destination, amount
        std::map<SlotKey, SlotState> changes;                     // slots that differ afterwards
    };

    // LFO index 2 is filled with the other destination in all eight slots, and LFO index 0 also
    // routes to the knob from slot 2.
    std::vector<std::tuple<int, int, int, float>> lfo3Full;

    for (int s = 1; s <= 8; ++s)
        lfo3Full.emplace_back (2, s, other, 0.1f);

    lfo3Full.emplace_back (0, 2, knobDestination, 0.4f);

    // Descriptions carry a zero-based LFO index. In the first case, LFO index 1 has slot 1 taken,
    // so slot 2 receives the knob at amount 0.5, and LFO index 0's slot 3 is cleared. In the
    // second case, LFO index 1 already drives the knob, so even LFO index 0's routing stays.
    const Case cases[] = {
        { "moves from another LFO to the first free slot", "LFO_1",
          { { 0, 3, knobDestination, 0.7f }, { 1, 1, other, 0.2f } },
          { { { 0, 3 }, { 0, 0.0f } }, { { 1, 2 }, { knobDestination, 0.5f } } } },
        { "an LFO that already drives the knob changes nothing", "LFO_1",
          { { 1, 4, knobDestination, 0.3f }, { 0, 1, knobDestination, -0.6f } },
          {} },
        { "a full LFO takes nothing, the other routing is still removed", "LFO_2",
          lfo3Full,
          { { { 0, 2 }, { 0, 0.0f } } } },
        { "no number counts as the first LFO", "LFO_",
          {},
          { { { 0, 1 }, { knobDestination, 0.5f } } } },
        { "an LFO number out of range is ignored", "LFO_3",
          { { 0, 1, knobDestination, 0.3f } },
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Clearing every slot keeps the routings of one case out of the next.
        for (int lfo = 0; lfo < 3; ++lfo)
            for (int s = 1; s <= 8; ++s)
                route (lfo, s, 0, 0.0f);

        for (const auto& [lfo, s, destination, amount] : c.routes)
            route (lfo, s, destination, amount);

        auto expected = allSlots();

        for (const auto& [key, state] : c.changes)
            expected[key] = state;

        // Set beforehand, so the checks below show that the drop clears it.
        owner.context.linkInProgress = true;
        // No source component is given; the knob decides from the description alone.
        const juce::DragAndDropTarget::SourceDetails details (juce::var (c.description), nullptr, {});
        ASSERT_TRUE (knob.isInterestedInDragSource (details));
        knob.itemDropped (details);

        EXPECT_EQ (allSlots(), expected);
        EXPECT_FALSE (owner.context.linkInProgress);
    }

    // Other drags, and knobs without modulation, are not interested.
    ModSlider unattached;
    const juce::DragAndDropTarget::SourceDetails lfo (juce::var ("LFO_0"), nullptr, {});
    EXPECT_FALSE (knob.isInterestedInDragSource ({ juce::var ("PRESET_3"), nullptr, {} }));
    // A knob with no modulation attached has no destination, so it declines LFO drags as well.
    EXPECT_FALSE (unattached.isInterestedInDragSource (lfo));

    const auto before = allSlots();
    unattached.itemDropped (lfo);
    EXPECT_EQ (allSlots(), before);
}

TEST_F (ModSliderTest, AmountDrags)
{
    struct Case
    {
        const char* name;
        std::initializer_list<juce::Point<float>> steps;
        juce::ModifierKeys mods;
        float expected;
    };

    // At 0.002 per pixel, 250 px moves the amount from 0.2 to 0.7, and Shift moves it one eighth
    // as far, to 0.2625. On a diagonal tie, down wins: 0.2 - 0.2 = 0. Clamping is applied per
    // step, so 1 minus 100 px gives 0.8. For the summed steps, 25 px gives 0.25.
    const Case cases[] = {
        { "250 px right",                   { { 250, 0 } },                left,      0.7f },
        { "250 px right with Shift",        { { 250, 0 } },                shiftLeft, 0.2625f },
        { "250 px up",                      { { 0, -250 } },               left,      0.7f },
        { "a diagonal tie counts vertical", { { 100, 100 } },              left,      0.0f },
        { "stops at 1 and turns back",      { { 1000, 0 }, { -100, 0 } },  left,      0.8f },
        { "stops at -1",                    { { -1000, 0 } },              left,      -1.0f },
        { "steps add up",                   { { 10, 0 }, { 10, 2 }, { 5, 0 } }, left, 0.25f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        route (1, 3, knobDestination, 0.2f);

        // On the ring at the arc's end: the amount drags, the value stays.
        drag (onRing (valueAngle() + 0.2f * span()), c.steps, c.mods);

        // The parameter keeps its 0.01 grid.
        EXPECT_NEAR (slot (1, 3).amount, c.expected, 0.0051f);
        EXPECT_EQ (slot (1, 3).destination, knobDestination);
        // Exact equality: dragging the amount must leave the knob's value untouched.
        EXPECT_EQ (knob.getValue(), 0.5);
    }
}

TEST_F (ModSliderTest, FineValueDrags)
{
    struct Case
    {
        const char* name;
        std::initializer_list<juce::Point<float>> steps;
        juce::ModifierKeys mods;
        double expected;
    };

    // The value moves 0.002 per pixel along the dominant axis, with up or right raising it: 50 px
    // gives plus or minus 0.1, and (40, 10) gives 0.58. A tie goes to vertical, down, giving 0.44.
    // Shift takes one eighth the rate, so 400 px gives 0.1. After clamping at 1.0, 10 px down
    // gives 0.98.
    const Case cases[] = {
        { "50 px up raises",               { { 0, -50 } },   left,      0.6 },
        { "50 px down lowers",             { { 0, 50 } },    left,      0.4 },
        { "a diagonal tie counts vertical", { { 30, 30 } },  left,      0.44 },
        { "mostly horizontal",             { { 40, 10 } },   left,      0.58 },
        { "400 px up with Shift",          { { 0, -400 } },  shiftLeft, 0.6 },
        { "clamped at the end",            { { 0, -1000 }, { 0, 10 } }, left, 0.98 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Routed, but pressed off the ring (at the centre): the value drags.
        route (0, 1, knobDestination, 0.3f);
        // Reset for each case, since the previous drag moved the value.
        knob.setValue (0.5, juce::dontSendNotification);
        drag (centre, c.steps, c.mods);
        EXPECT_NEAR (knob.getValue(), c.expected, 1e-6);
        EXPECT_NEAR (slot (0, 1).amount, 0.3f, 1e-6f);
    }
}

TEST_F (ModSliderTest, TheNearestArcEndIsDragged)
{
    struct Case
    {
        const char* name;
        double value;
        std::vector<std::tuple<int, int, float>> routes;     // lfo, slot, amount
        float clickAt;                                       // in units of the span from the value angle
        SlotKey dragged;                                     // {-1, -1}: the value drags instead
    };

    // The arc end for amount a sits at the value angle plus a times the span. In the third case
    // the click at -0.08 is nearer the end at -0.1 than the one at +0.1. In the fourth, a single
    // arc takes a click on the ring far from its end. In the fifth, with value 0.9, the click's
    // angle lies beyond 2 pi, and slot 1's end at +0.1 still wins over slot 2's at -0.5.
    const Case cases[] = {
        { "equally far: the lower LFO",   0.5, { { 1, 3, -0.1f }, { 0, 1, 0.1f } }, 0.0f,   { 0, 1 } },
        { "equally far: the lower slot",  0.5, { { 0, 5, -0.1f }, { 0, 2, 0.1f } }, 0.0f,   { 0, 2 } },
        { "nearer to one end",            0.5, { { 0, 1, 0.1f }, { 1, 3, -0.1f } }, -0.08f, { 1, 3 } },
        { "one arc takes any click",      0.5, { { 2, 8, 0.1f } },                   -0.3f,  { 2, 8 } },
        { "past 2 pi on the knob's turn", 0.9, { { 0, 1, 0.1f }, { 0, 2, -0.5f } },  0.1f,   { 0, 1 } },
        { "nothing routed",               0.5, {},                                   0.1f,   { -1, -1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (int lfo = 0; lfo < 3; ++lfo)
            for (int s = 1; s <= 8; ++s)
                route (lfo, s, 0, 0.0f);

        for (const auto& [lfo, s, amount] : c.routes)
            route (lfo, s, knobDestination, amount);

        knob.setValue (c.value, juce::dontSendNotification);
        const auto before = allSlots();
        // 50 px to the right adds 0.1, either to the grabbed slot's amount or, when no handle is
        // hit, to the value.
        drag (onRing (valueAngle() + c.clickAt * span()), { { 50, 0 } });

        auto expected = before;

        if (c.dragged.first >= 0)
            expected[c.dragged].amount = juce::jlimit (-1.0f, 1.0f, expected[c.dragged].amount + 0.1f);

        EXPECT_EQ (allSlots(), expected);
        EXPECT_NEAR (knob.getValue(), c.dragged.first >= 0 ? c.value : c.value + 0.1, 1e-6);
    }

    // Off the ring, inside or outside it, a routed knob drags its value.
    route (0, 1, knobDestination, 0.1f);
    knob.setValue (0.5, juce::dontSendNotification);
    // The handle band reaches past the knob's bounds: at 1.2 r above the centre (y near -3.4) it
    // hits, and at 1.25 r it does not. The centre never hits.
    EXPECT_FALSE (knob.hitModulationHandle (centre));
    EXPECT_FALSE (knob.hitModulationHandle ({ 29.0f, 29.0f - 1.25f * 27.0f }));
    EXPECT_TRUE (knob.hitModulationHandle ({ 29.0f, 29.0f - 1.2f * 27.0f }));
    knob.mouseUp (event (centre, {}, centre));
}

TEST_F (ModSliderTest, MenuTextsAndResults)
{
    route (0, 1, knobDestination, -0.35f);
    route (1, 2, knobDestination, 0.29f);
    route (1, 7, knobDestination, 0.57f);
    route (2, 8, knobDestination, 1.0f);
    route (0, 4, bb::lfoDestVolume, 0.5f);      // not this knob's

    std::vector<int> extraChosen;
    // The hook receives the next free id, 200 here, and must advance it once per item it adds.
    knob.addExtraMenuItems = [] (juce::PopupMenu& menu, int& nextId)
    {
        menu.addItem (nextId++, "Sync to Host");
        menu.addItem (nextId++, "Free");
    };
    knob.onExtraMenuItem = [&] (int id) { extraChosen.push_back (id); };

    // Filled with the slot behind each numbered routing item, so a later result can be mapped back
    // to an LFO and slot.
    std::vector<ModSlider::MenuSlot> slots;
    const auto menu = knob.buildModulationMenu (slots);

    std::vector<std::pair<int, juce::String>> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.emplace_back (it.getItem().itemID, it.getItem().isSeparator ? "---" : it.getItem().text);

    const auto cross = juce::String::fromUTF8 ("\xe2\x9c\x96  ");
    // Routings come first, in LFO then slot order, numbered from 1 with signed whole percents.
    // Then come a separator, reset at id 100, and the owner's items from 200 on. The Volume
    // routing is not listed.
    const std::vector<std::pair<int, juce::String>> expected {
        { 1, cross + "LFO1  -35%" },
        { 2, cross + "LFO2  29%" },
        { 3, cross + "LFO2  57%" },
        { 4, cross + "LFO3  100%" },
        { 0, "---" },
        { 100, juce::String::fromUTF8 ("\xe2\x86\xba  Reset to Default") },
        { 200, "Sync to Host" },
        { 201, "Free" },
    };
    EXPECT_EQ (items, expected);

    // Results: 2 removes its slot; 1 does not once automation has moved that slot elsewhere;
    // 0 (dismissed) and unknown ids below 200 do nothing; 200 and up go to the owner.
    route (0, 1, bb::lfoDestDrive, -0.35f);
    auto before = allSlots();

    // Traced: 2 clears LFO index 1's slot 2. 1 is stale. 0 means dismissed. 5 is past the four
    // listed routings. 150 is an unused id below 200. Only 201 reaches onExtraMenuItem.
    for (const auto id : { 2, 1, 0, 5, 150, 201 })
        knob.handleModulationMenuResult (id, slots);

    before[{ 1, 2 }] = { 0, 0.0f };
    EXPECT_EQ (allSlots(), before);
    EXPECT_EQ (extraChosen, std::vector<int> { 201 });

    // Reset to Default: the value the attachment set as the double-click return (the default).
    auto& cutoff = parameter ("FILT_CUTOFF");
    // The attachment sets the knob's double-click return value to the parameter default, and Reset
    // to Default uses that value.
    juce::SliderParameterAttachment attachment (cutoff, knob);
    knob.setValue (knob.proportionOfLengthToValue (0.9), juce::sendNotificationSync);
    ASSERT_NE (cutoff.getValue(), cutoff.getDefaultValue());
    knob.handleModulationMenuResult (100, slots);
    EXPECT_FLOAT_EQ (cutoff.getValue(), cutoff.getDefaultValue());

    // Without routings the menu starts with Reset to Default.
    knob.addExtraMenuItems = nullptr;
    // This leaves no routing to the knob: slot (0, 1) now drives Drive and slot (1, 2) was removed
    // by result 2.
    route (1, 7, 0, 0.0f);
    route (2, 8, 0, 0.0f);
    const auto plainMenu = knob.buildModulationMenu (slots);
    juce::PopupMenu::MenuItemIterator plain (plainMenu);
    ASSERT_TRUE (plain.next());
    EXPECT_EQ (plain.getItem().itemID, 100);
    EXPECT_FALSE (plain.next());
    // The slot list is rebuilt on each call, not appended to.
    EXPECT_TRUE (slots.empty());
}

TEST_F (ModSliderTest, PickModeTakesEveryClick)
{
    route (0, 1, knobDestination, 0.2f);
    std::vector<bb::LFODest> picked;
    owner.context.onKnobPicked = [&] (bb::LFODest d) { picked.push_back (d); };

    // On the ring, off it with a drag, and with the right button: each press picks, nothing edits,
    // no menu opens.
    drag (onRing (valueAngle() + 0.2f * span()), { { 100, 0 } });
    drag (centre, { { 0, -100 } });
    drag (centre, {}, right);

    // One pick per press: on the ring, a value drag, and a right press. Each reports the knob's
    // destination.
    EXPECT_EQ (picked, std::vector<bb::LFODest> (3, knobDestination));
    EXPECT_EQ (knob.getValue(), 0.5);
    EXPECT_NEAR (slot (0, 1).amount, 0.2f, 1e-6f);
    // False here means no menu was open, so the right press in pick mode opened none.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    // The panel stops waiting once it has its destination: the callback clears itself while it
    // runs, and the next press edits again.
    picked.clear();
    owner.context.onKnobPicked = [&] (bb::LFODest d)
    {
        // Replacing the callback from inside itself is the case the knob has to survive.
        owner.context.onKnobPicked = nullptr;
        picked.push_back (d);
    };

    drag (centre, { { 0, -50 } });
    drag (centre, { { 0, -50 } });
    EXPECT_EQ (picked, std::vector<bb::LFODest> (1, knobDestination));
    // Only the second drag edits: 0.5 + 50 px * 0.002 = 0.6.
    EXPECT_NEAR (knob.getValue(), 0.6, 1e-6);

    // A knob without modulation is no destination to pick.
    owner.context.onKnobPicked = [&] (bb::LFODest d) { picked.push_back (d); };
    ModSlider plain;
    plain.setRange (0.0, 1.0);
    plain.setBounds (0, 0, 58, 58);
    owner.addAndMakeVisible (plain);
    const auto at = juce::Point<float> (29.0f, 29.0f);
    plain.mouseDown (event (at, left, at, &plain));
    plain.mouseDrag (event (at + juce::Point<float> (0, -50), left, at, &plain));
    plain.mouseUp (event (at, {}, at, &plain));
    // The unattached knob starts at 0 and moves to 0.1 like any knob, and the count staying at 1
    // shows it reported no pick.
    EXPECT_NEAR (plain.getValue(), 0.1, 1e-6);
    EXPECT_EQ (picked.size(), 1u);
}

TEST_F (ModSliderTest, LiveModulationOfTheKnobsOwnDestination)
{
    // Entry i holds 0.01 * (i + 1), so a destination d that reads entry d - 1 shows 0.01 * d.
    for (size_t i = 0; i < block.mod.size(); ++i)
        block.mod[i] = 0.01f * (float) (i + 1);

    struct Case { int destination; bool withBlock; float expected; };

    const Case cases[] = {
        { bb::lfoDestCutoff,   true,  0.02f },      // destination d reads entry d - 1
        { bb::lfoDestPitch,    true,  0.01f },
        { bb::lfoDestMacTime,  true,  0.64f },      // the last entry, not one past it
        { bb::lfoDestNone,     true,  0.0f },
        { bb::lfoDestCutoff,   false, 0.0f },
    };

    for (const auto& c : cases)
    {
        ModSlider probe;
        // With no voice block in the context, the live value falls back to 0.
        owner.context.voiceBlock = c.withBlock ? &block : nullptr;
        owner.addAndMakeVisible (probe);
        probe.attachModulation (processor.state, (bb::LFODest) c.destination);
        EXPECT_FLOAT_EQ (probe.getLiveModulation(), c.expected) << c.destination;
        owner.removeChildComponent (&probe);
        // Once removed from the owner, the knob finds no context and reads 0.
        EXPECT_EQ (probe.getLiveModulation(), 0.0f) << "no context once removed";
    }
}

TEST_F (ModSliderTest, ArcsAndNeedleAreDrawnOnTheRing)
{
    // An arc from the value to +0.25 of the span; the live value (0.5) is held at the arc's end.
    const auto accentAt = [&] (float angle, float distance)
    {
        const auto image = paintToImage (knob);
        const juce::Point<float> p { 29.0f + distance * std::sin (angle), 29.0f - distance * std::cos (angle) };
        const auto c = image.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y));
        return c.getGreen() > c.getRed() + 30 && c.getGreen() > c.getBlue() + 50;
    };

    // The ring radius for 58 x 58 bounds. The arc is checked 3 px inside it, and the needle at
    // 0.72 of it.
    const auto r = 27.0f;
    // The same d - 1 indexing the live-modulation test showed.
    block.mod[(size_t) knobDestination - 1] = 0.5f;

    for (const auto dark : { false, true })
    {
        useTheme (dark);
        route (0, 1, 0, 0.0f);
        // The tick takes in the routing change before the paint that follows.
        knob.timerCallback();
        EXPECT_FALSE (accentAt (valueAngle() + 0.125f * span(), r - 3.0f)) << "no arc without a routing";

        route (0, 1, knobDestination, 0.25f);
        knob.timerCallback();
        EXPECT_TRUE (accentAt (valueAngle() + 0.125f * span(), r - 3.0f)) << "the arc";
        EXPECT_FALSE (accentAt (valueAngle() - 0.125f * span(), r - 3.0f)) << "only on its side";
        EXPECT_TRUE (accentAt (valueAngle() + 0.25f * span() - 0.01f, 0.72f * r)) << "the needle, held at the arc's end";
        EXPECT_FALSE (accentAt (valueAngle() + 0.45f * span(), 0.72f * r)) << "not past it";

        // A three-times-scale image written per theme for visual inspection; it asserts nothing.
        writeSnapshot (paintToImage (knob, 3.0f), "modslider", "routed");
    }
}

//==============================================================================
// On screen (under Xvfb): the timer's repaints and the real pop-up menu.

namespace
{
    /** A knob ticked by hand only: its own timer is stopped. */
    struct PaintCountingKnob : ModSlider
    {
        using juce::Timer::stopTimer;

        // Counts every paint, so a tick can be judged by whether the count changed.
        void paint (juce::Graphics& g) override
        {
            ++paints;
            ModSlider::paint (g);
        }

        int paints = 0;
    };

    // Installs the test support's X error handler before asking for a primary display; no display
    // means the on-screen tests skip.
    bool haveDisplay()
    {
        installXErrorHandler();
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }
}

TEST_F (ModSliderTest, TimerRepaintsOnlyWhatMovedAndNothingWhileHidden)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    // Alone on screen: the fixture's knob would repaint over it on its own timer.
    owner.removeChildComponent (&knob);
    PaintCountingKnob counted;
    counted.setBounds (0, 0, 58, 58);
    owner.addAndMakeVisible (counted);
    counted.attachModulation (processor.state, knobDestination);
    // From here only the hand-called timerCallback ticks it.
    counted.stopTimer();

    owner.addToDesktop (0);
    owner.setVisible (true);
    pumpMessages (200);

    // Reports whether one tick led to a paint, judged by the counter.
    const auto tickRepaints = [&] { return editortest::tickRepaints (counted.paints, [&] { counted.timerCallback(); }); };

    // The first tick on screen repaints even though nothing has changed since attaching.
    EXPECT_TRUE (tickRepaints()) << "the first tick on screen";
    EXPECT_FALSE (tickRepaints()) << "nothing moved";

    route (1, 1, knobDestination, 0.3f);
    EXPECT_TRUE (tickRepaints()) << "a new arc";

    setParameter ("LFO2_AMT1", 0.301f);
    EXPECT_FALSE (tickRepaints()) << "less than 1/360 is not repainted";

    block.mod[(size_t) knobDestination - 1] = 0.2f;
    EXPECT_TRUE (tickRepaints()) << "the live value";

    // A change of the link flag alone is enough to repaint.
    owner.context.linkInProgress = true;
    EXPECT_TRUE (tickRepaints()) << "the link flag";

    // Hidden: the tick does nothing, and the first tick after showing again repaints even though
    // nothing moved.
    counted.setVisible (false);
    EXPECT_FALSE (tickRepaints());
    counted.setVisible (true);
    // Lets the repaint caused by becoming visible run first, so the next tick is judged on its
    // own.
    pumpMessages (100);
    EXPECT_TRUE (tickRepaints()) << "the first tick after showing";
    EXPECT_FALSE (tickRepaints());

    owner.removeFromDesktop();
}

TEST_F (ModSliderTest, MenuOnScreenAndAResultAfterTheKnobIsGone)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    route (0, 1, knobDestination, -0.35f);
    route (1, 2, knobDestination, 0.57f);
    owner.addToDesktop (0);
    owner.setVisible (true);
    pumpMessages (100);

    // A menu closes itself unless the program has the keyboard focus, as a DAW's window has.
    owner.setWantsKeyboardFocus (true);
    owner.toFront (true);
    pumpMessages (100);
    ASSERT_TRUE (juce::Process::isForegroundProcess());

    // Menu windows are found among the desktop components by the name "menu", searching from the
    // topmost.
    const auto findMenuWindow = []() -> juce::Component*
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu")
                return c;

        return nullptr;
    };

    for (const auto dark : { false, true })
    {
        useTheme (dark);
        // The right press opens the menu asynchronously, so messages are pumped before looking for
        // its window.
        knob.mouseDown (event (centre, right, centre));
        pumpMessages (300);

        auto* window = findMenuWindow();
        ASSERT_NE (window, nullptr) << "the menu opened";
        EXPECT_FALSE (window->isOpaque()) << "its drawn shadow shows through";
        writeSnapshot (paintToImage (*window, 2.0f), "modslider", "menu");

        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (100);
    }

    // A result that arrives after the knob is gone is dropped.
    auto doomed = std::make_unique<ModSlider>();
    doomed->setBounds (0, 0, 58, 58);
    owner.addAndMakeVisible (*doomed);
    doomed->attachModulation (processor.state, knobDestination);
    doomed->showModulationMenu();
    pumpMessages (100);
    doomed.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (100);

    EXPECT_EQ (slot (0, 1), (SlotState { knobDestination, -0.35f }));
    owner.removeFromDesktop();
}
