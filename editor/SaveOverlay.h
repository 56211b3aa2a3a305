#pragma once

#include "core/TessorixProcessor.h"

#include <array>
#include <functional>

/**
    The "Save Preset" dialog over the editor's body: a name field filled with a suggested name, the
    eight category buttons, Cancel and Save.

    A factory preset's name is refused with a brief red flash of the name. So is a name that leaves
    no usable file name, and a name whose file holds another preset ("Bass: Deep" where "Bass Deep"
    is saved): below the buttons the dialog says why, in full, until the name changes. A name whose
    file is its own preset's asks first: Save turns into Overwrite until it is pressed again or the
    name changes. The dialog decides these before it asks, by the library's own rules
    (TessorixProcessor::findSaveTarget). A save that fails keeps the dialog open and the preset
    unsaved; the library's message for it is left for the editor's notice. A save that succeeds
    rescans the list, makes the new preset current and calls onSaved.

    The name field has the keyboard focus while the dialog is open: Return saves, Escape cancels.

    Message thread only.
*/
class SaveOverlay : public juce::Component
{
public:
    explicit SaveOverlay (TessorixProcessor&);

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    /** Where the pieces go at a size (in the overlay's coordinates). */
    struct Layout
    {
        juce::Rectangle<int> block, title, nameField, cancel, save, message;
        std::array<juce::Rectangle<int>, 8> categories;
    };

    static Layout computeLayout (juce::Rectangle<int> bounds);

    //==============================================================================
    /** Prepares the dialog each time the editor shows it: the suggested name, the current preset's
        category when it is one of the eight (else "Bass"), not confirming, the field focused. */
    void open();

    /** Save and Return. */
    void commitSave();

    /** Cancel and Escape. */
    void cancel();

    std::function<void()> onSaved;
    std::function<void()> onCancelled;

    juce::String category { "Bass" };
    bool confirmingOverwrite = false;

    /** Why the last Save was refused, shown below the buttons; empty when there is nothing to say. */
    juce::String message;

    /** The message's font, the height of its lines and how many it may take. */
    static juce::Font messageFont();
    static constexpr int messageLineHeight = 15;
    static constexpr int maxMessageLines = 5;

    static constexpr juce::uint32 refusedColour = 0xffcd5c5c;
    static constexpr juce::uint32 confirmColour = 0xffff9800;
    static constexpr int refusalFlashMs = 800;

private:
    friend struct SaveOverlayTestAccess;

    void styleNameField();
    void setConfirming (bool);
    void flashRefusal();
    void refuse (const juce::String& reason);
    void clearMessage();
    void updateCategoryColours();

    TessorixProcessor& processor;
    juce::TextEditor nameField;
    std::array<juce::TextButton, 8> categoryButtons;
    juce::TextButton saveButton { "Save" }, cancelButton { "Cancel" };

    // Each flash restores the colour 800 ms after it began, unless a newer flash began since.
    int flashGeneration = 0;
    bool flashing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveOverlay)
};
