// Paints every control of the editor kit in both themes to PNG, for a person to look at:
//
//     tessorix-gallery --out DIR [--scale S]
//
// writes DIR/gallery-light.png and DIR/gallery-dark.png. Needs no display: the pop-up menu is shown
// as the look and feel draws it inside a menu window, item by item at the menu's own geometry.

#include "core/VoiceParameterBlock.h"
#include "editor/ModSlider.h"
#include "editor/TessorixLookAndFeel.h"
#include "editor/Toast.h"
#include "tests/LayoutProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
    /** A menu as JUCE lays it out: the panel over the whole window and the items stacked inside the
        border, each as wide as the window. */
    class MenuPreview : public juce::Component
    {
    public:
        // A header entry is drawn as a section header and a separator entry as a separator. The
        // defaults give an active, plain item.
        struct Entry { juce::String text; bool separator = false, active = true, highlighted = false, ticked = false, header = false; };

        explicit MenuPreview (std::vector<Entry> menuEntries) : entries (std::move (menuEntries)) {}

        // The menu is as wide as its widest item and as tall as all items stacked, plus the border
        // on every side: a widest item of 150, heights adding up to 130 and a border of 2 give 154
        // × 134.
        juce::Point<int> getIdealSize()
        {
            auto& lf = getLookAndFeel();
            const auto border = lf.getPopupMenuBorderSize();
            int width = 0, height = 0;

            for (const auto& e : entries)
            {
                int w = 0, h = 0;
                // 28 is the standard item height passed to the look and feel; paint passes the
                // same value, so the items drawn fit the size measured here.
                lf.getIdealPopupMenuItemSize (e.text, e.separator, 28, w, h);
                width = juce::jmax (width, w);
                height += h;
            }

            return { width + 2 * border, height + 2 * border };
        }

        void paint (juce::Graphics& g) override
        {
            auto& lf = getLookAndFeel();
            lf.drawPopupMenuBackground (g, getWidth(), getHeight());

            // Items start just below the top border, matching the border getIdealSize adds.
            auto y = lf.getPopupMenuBorderSize();

            for (const auto& e : entries)
            {
                int w = 0, h = 0;
                lf.getIdealPopupMenuItemSize (e.text, e.separator, 28, w, h);
                // Each item spans the full window width, with its own ideal height.
                const juce::Rectangle<int> area (0, y, getWidth(), h);

                if (e.header)
                    lf.drawPopupMenuSectionHeader (g, area, e.text);
                else
                    lf.drawPopupMenuItem (g, area, e.separator, e.active, e.highlighted, e.ticked, false,
                                          e.text, {}, nullptr, nullptr);
                // Items are stacked by their own heights, so separators take only as much room as
                // the look and feel gives them.
                y += h;
            }
        }

    private:
        std::vector<Entry> entries;
    };

    /** A raised panel with a title, as the dialogs draw their panels. */
    class PanelPreview : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override
        {
            // Inset by 8 pixels so the panel sits inside the component's bounds.
            TessorixLookAndFeel::drawRaisedPanel (g, getLocalBounds().toFloat().reduced (8.0f), 8.0f);
            g.setColour (themePalette[ThemeColour::text]);
            g.setFont (monospacedFont (12.0f));
            g.drawText ("Raised panel", getLocalBounds().reduced (20), juce::Justification::topLeft);
        }
    };

    /** Every control of the kit, each with a caption. It stands in for the editor as the knobs'
        context provider, with a voice block that holds a live modulation value for each knob. */
    class Gallery : public juce::Component,
                    public ModSliderContextProvider
    {
    public:
        Gallery()
        {
            setSize (760, 470);
            // The knobs read their live modulation values from `block` through this shared
            // context.
            context.voiceBlock = &block;

            // Knobs at 0, 0.5 and 1 with their routings and live values; one knob whose amount is
            // being dragged (highlighted arcs) and one under a dragged LFO.
            struct KnobSpec
            {
                const char* caption;
                bb::LFODest destination;
                double value;
                std::vector<std::tuple<int, int, float>> routes;    // lfo, slot, amount
                // The value written into the voice block for the knob's destination.
                float live;
            };

            // Knobs 0 to 2 show values 0, 0.5 and 1; knob 3 is put into an amount drag and knob 4
            // under an LFO drag further down.
            const KnobSpec knobs[] = {
                { "knob 0",        bb::lfoDestCutoff,  0.0, { { 0, 1, 0.3f } },                    0.2f },
                { "knob 0.5",      bb::lfoDestRes,     0.5, { { 1, 1, -0.25f }, { 2, 2, 0.15f } }, -0.1f },
                { "knob 1",        bb::lfoDestMod1Lvl, 1.0, { { 0, 2, -0.4f } },                   -0.3f },
                { "amount drag",   bb::lfoDestVolume,  0.4, { { 2, 3, 0.35f } },                   0.25f },
                { "drop target",   bb::lfoDestDrive,   0.6, {},                                    0.0f },
            };

            std::vector<ModSlider*> sliders;

            for (int i = 0; i < (int) std::size (knobs); ++i)
            {
                const auto& spec = knobs[i];
                // Knobs sit 90 pixels apart starting at x = 20, so knob 3 is at x = 290.
                auto& knob = add (std::make_unique<ModSlider>(), { 20 + i * 90, 20, 58, 58 }, spec.caption);
                knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
                knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
                knob.setRange (0.0, 1.0);
                knob.setValue (spec.value, juce::dontSendNotification);
                // Modulation is attached to the state of the processor the gallery owns, so the
                // routes set below are what the knob shows.
                knob.attachModulation (processor.state, spec.destination);

                for (const auto& [lfo, slot, amount] : spec.routes)
                {
                    // A route fills in both the destination and the amount of its LFO slot.
                    // setParameter converts the destination number to the parameter's normalised
                    // range.
                    setParameter (getLfoSlotParameterIds().destinations[(size_t) lfoSlotIndex (lfo, slot)], (float) spec.destination);
                    setParameter (getLfoSlotParameterIds().amounts[(size_t) lfoSlotIndex (lfo, slot)], amount);
                }

                // Destination numbers are shifted down by one to index the block, so the first
                // destination fills entry 0.
                block.mod[(size_t) spec.destination - 1] = spec.live;
                sliders.push_back (&knob);
            }

            // JUCE's default rotary angles: 1.2 pi to 2.8 pi. The press lands on the arc's end.
            const auto angle = (1.2f + (0.4f + 0.35f) * 1.6f) * juce::MathConstants<float>::pi;
            // The press point is worked out by hand: value 0.4 plus amount 0.35 puts the arc's end
            // at 0.75, the angle is (1.2 + 0.75 × 1.6)π = 2.4π, and on a 22-pixel radius around
            // the centre (29, 29) of the 58-pixel knob this lands at about (49.9, 22.2).
            sliders[3]->hitModulationHandle ({ 29.0f + 22.0f * std::sin (angle), 29.0f - 22.0f * std::cos (angle) });
            // A drag whose description is the string "LFO_0" enters knob 4, leaving it in the
            // dragged-over state.
            sliders[4]->itemDragEnter ({ juce::var ("LFO_0"), nullptr, {} });

            // Two toggles side by side: the first off, the second on.
            for (int i = 0; i < 2; ++i)
            {
                auto& toggle = add (std::make_unique<juce::ToggleButton> (i == 0 ? "Retrig off" : "Retrig on"),
                                    { 480 + i * 130, 30, 120, 20 }, i == 0 ? "toggle off" : "toggle on");
                toggle.setToggleState (i == 1, juce::dontSendNotification);
            }

            add (std::make_unique<juce::TextButton> ("Init"), { 20, 120, 90, 26 }, "button");

            auto& pressed = add (std::make_unique<juce::TextButton> ("Save"), { 130, 120, 90, 26 }, "pressed");
            // Setting the state shows the pressed look without any mouse input.
            pressed.setState (juce::Button::buttonDown);

            auto& preset = add (std::make_unique<juce::TextButton> ("Bright EP"), { 240, 120, 200, 26 }, "presetDisplay");
            // The component name is set as well as the caption; the caption only labels the
            // picture.
            preset.setName ("presetDisplay");

            auto& slot = add (std::make_unique<juce::TextButton> ("2  Cutoff  35%"), { 460, 120, 150, 22 }, "lfoSlot");
            slot.setName ("lfoSlot");

            auto& textOnly = add (std::make_unique<juce::TextButton> ("Back"), { 630, 120, 90, 26 }, "transparent");
            // A transparent button colour leaves only the text.
            textOnly.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);

            auto& combo = add (std::make_unique<juce::ComboBox>(), { 20, 200, 130, 26 }, "combo box");
            // Item ids start at 1, so id 1 selects "1/4".
            combo.addItemList ({ "1/4", "1/8", "1/16" }, 1);
            combo.setSelectedId (1, juce::dontSendNotification);

            auto& field = add (std::make_unique<juce::TextEditor>(), { 170, 200, 200, 26 }, "text field");
            // Styled through the look and feel's own helper, then given the same font and
            // alignment as the other fields.
            TessorixLookAndFeel::styleTextEditor (field);
            field.setFont (monospacedFont (12.0f));
            field.setJustification (juce::Justification::centredLeft);
            field.setText ("Search presets", false);

            auto& toast = add (std::make_unique<bb::Toast>(), { 390, 200, 340, 28 }, "toast");
            toast.setText ("Preset saved", juce::dontSendNotification);
            toast.setFont (monospacedFont (12.0f, juce::Font::bold));
            toast.setJustificationType (juce::Justification::centred);
            // The toast's colours are set directly on the label.
            toast.setColour (juce::Label::backgroundColourId, juce::Colour (0xcc8b2c2c));
            toast.setColour (juce::Label::textColourId, juce::Colours::white);

            add (std::make_unique<PanelPreview>(), { 20, 270, 240, 150 }, "raised panel");

            // Placed at (300, 250) with a 10 × 10 size that is replaced straight away by the ideal
            // size.
            auto& menu = add (std::make_unique<MenuPreview> (std::vector<MenuPreview::Entry> {
                                  { "Modulation", false, true, false, false, true },
                                  { juce::String::fromUTF8 ("\xe2\x9c\x96  LFO1  -35%"), false, true, true },
                                  { juce::String::fromUTF8 ("\xe2\x9c\x96  LFO2  57%") },
                                  { {}, true },
                                  { juce::String::fromUTF8 ("\xe2\x86\xba  Reset to Default") },
                                  { "Dark Mode", false, true, false, true },
                                  { "Unavailable", false, false } }),
                              { 300, 250, 10, 10 }, "pop-up menu");
            // Measured with the default look and feel, which main sets to the same
            // TessorixLookAndFeel before building the gallery.
            menu.setSize (menu.getIdealSize().x, menu.getIdealSize().y);
        }

        void paint (juce::Graphics& g) override
        {
            // The gallery draws the background and every caption itself, 6 pixels below its
            // component, in a 160 × 12 box.
            g.fillAll (themePalette[ThemeColour::background]);
            g.setColour (themePalette[ThemeColour::text]);
            g.setFont (monospacedFont (10.0f));

            for (const auto& [component, caption] : captions)
                g.drawText (caption, component->getBounds().getX(), component->getBottom() + 6, 160, 12,
                            juce::Justification::topLeft);
        }

        // Every knob gets the same context, the one pointing at `block`.
        ModSliderContext* getModSliderContext() override    { return &context; }

    private:
        void setParameter (const juce::String& id, float value)
        {
            // An unknown id is ignored. setValueNotifyingHost takes a normalised value, so the
            // plain value goes through convertTo0to1 first.
            if (auto* parameter = processor.state.getParameter (id))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        template <typename ComponentType>
        ComponentType& add (std::unique_ptr<ComponentType> component, juce::Rectangle<int> bounds, const juce::String& caption)
        {
            // The reference stays valid after ownership moves into `children`, since the
            // unique_ptr moves and not the component.
            auto& c = *component;
            c.setBounds (bounds);
            c.setPaintingIsUnclipped (true);    // as in the editor: shadows spill past the bounds
            addAndMakeVisible (c);
            captions.emplace_back (&c, caption);
            children.push_back (std::move (component));
            return c;
        }

        LayoutProcessor processor;
        VoiceParameterBlock block;
        ModSliderContext context;
        std::vector<std::unique_ptr<juce::Component>> children;
        std::vector<std::pair<juce::Component*, juce::String>> captions;
    };

    // Returns false when the old file cannot be removed or the PNG cannot be written.
    bool writePng (const juce::Image& image, const juce::File& file)
    {
        (void) file.deleteFile();
        // A FileOutputStream appends to an existing file: start from an empty one.
        if (! file.deleteFile())
            return false;

        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        return out.openedOk() && png.writeImageToStream (image, out);
    }

    void printSynopsis (std::ostream& out)
    {
        out << "usage: tessorix-gallery --out DIR [--scale S]\n"
               "       tessorix-gallery --help\n";
    }

    // Returns the exit status 2, so main can return it directly.
    int badArguments (const juce::String& problem)
    {
        std::cerr << "tessorix-gallery: " << problem << "\n\n";
        printSynopsis (std::cerr);
        std::cerr << "\n\"tessorix-gallery --help\" says what it paints and prints.\n";
        return 2;
    }
}

int main (int argc, char** argv)
{
    juce::File outDir;
    float scale = 1.0f;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String option (argv[i]);

        if (option == "--help" || option == "-h")
        {
            printSynopsis (std::cout);
            std::cout << "\n"
                         "Paints every control of the editor kit in the light and the dark theme into\n"
                         "DIR/gallery-light.png and DIR/gallery-dark.png, replacing them, at S times the\n"
                         "controls' size (0.5 to 4, default 1).\n"
                         "\n"
                         "output: the path of each PNG written.\n"
                         "\n"
                         "exit status: 0 both written; 1 the folder or a file cannot be written; 2 bad arguments.\n";
            return 0;
        }

        // Only --out and --scale are accepted, and both need a value.
        if (option != "--out" && option != "--scale")
            return badArguments ("unknown argument \"" + option + "\"");

        if (i + 1 >= argc)
            return badArguments (option + " needs a value");

        const auto value = juce::String::fromUTF8 (argv[++i]);

        if (option == "--out")
        {
            // A relative folder is resolved against the working directory.
            outDir = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else
        {
            scale = value.getFloatValue();
            // Digits and dots only, so "-1" and "1e0" are rejected; "2" passes, and "5" is refused
            // by the range check.
            if (! value.containsOnly ("0123456789.") || ! (scale >= 0.5f && scale <= 4.0f))
                return badArguments ("--scale needs a number from 0.5 to 4, not \"" + value + "\"");
        }
    }

    // A default-constructed File means --out was never given.
    if (outDir == juce::File())
        return badArguments ("--out DIR is missing");

    // createDirectory also succeeds for a folder that already exists.
    if (! outDir.createDirectory())
    {
        std::cerr << "cannot create " << outDir.getFullPathName() << "\n";
        return 1;
    }

    // Started only after the arguments are checked, so bad arguments exit without setting up
    // JUCE's GUI.
    juce::ScopedJuceInitialiser_GUI juceInit;
    int failures = 0;

    for (const auto dark : { false, true })
    {
        // In memory only: the tool never touches the user's theme preference.
        TessorixLookAndFeel::switchTheme (dark);
        // A new look and feel for each theme, made after the theme has been switched.
        TessorixLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        // Clearing the cache keeps typefaces resolved for the previous pass from being reused.
        juce::Typeface::clearTypefaceCache();

        {
            // The inner scope destroys the gallery before the default look and feel is reset and
            // before `lookAndFeel` itself goes away.
            Gallery gallery;
            gallery.setLookAndFeel (&lookAndFeel);

            // Toggles ease their glow over a few paints: paint until they have arrived.
            for (int i = 0; i < 12; ++i)
                (void) gallery.createComponentSnapshot (gallery.getLocalBounds(), true, scale);

            // The file is named after the theme: gallery-light.png or gallery-dark.png.
            const auto file = outDir.getChildFile (juce::String ("gallery-") + (dark ? "dark" : "light") + ".png");

            // A file that cannot be written counts as a failure; the other theme is still painted.
            if (writePng (gallery.createComponentSnapshot (gallery.getLocalBounds(), true, scale), file))
                std::cout << file.getFullPathName() << "\n";
            else
                ++failures;

            // The look and feel is detached before the gallery is destroyed.
            gallery.setLookAndFeel (nullptr);
        }

        // The default is reset before `lookAndFeel` is destroyed at the end of this pass.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // One failed file is enough to make the exit status 1.
    return failures == 0 ? 0 : 1;
}
