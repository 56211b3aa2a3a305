/*
 * Brings a TessorixEditor to the state described by a set of options and paints it into an image,
 * and parses the command line into that set. parseEditorSnapshotArguments fills
 * EditorSnapshotOptions and the output file. renderEditorSnapshot then applies the theme,
 * algorithm, page, lock-box clicks, status and badge, runs one timer tick, opens at most one
 * overlay and captures the editor at the requested scale.
 */
#include "EditorSnapshot.h"

#include "core/TessorixProcessor.h"
#include "editor/EditorLayout.h"
#include "editor/TessorixEditor.h"

juce::Image renderEditorSnapshot (TessorixProcessor& processor, const EditorSnapshotOptions& options)
{
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    // The reference cast throws std::bad_cast if createEditor returns another editor type;
    // `created` still owns the editor and deletes it on return.
    auto& editor = dynamic_cast<TessorixEditor&> (*created);

    TessorixLookAndFeel::switchTheme (options.dark);
    editor.applyTheme (false);

    if (options.algorithm >= 0)
        if (auto* parameter = processor.parameters.getParameter ("FM_ALGO"))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) options.algorithm));

    editor.setAdvancedPage (options.advancedPage);

    if (options.advancedPage)
    {
        // Panel rectangles are computed from the editor's local bounds with the editorlayout
        // functions, so the click points below land on the boxes the editor draws.
        const auto panels = editorlayout::layoutAdvancedPage (editorlayout::layoutHeader (editor.getLocalBounds()).overlayArea).panels;

        for (int i = 0; i < editorlayout::numPanels; ++i)
        {
            // Bit i of the mask selects panel i, and bits at or above numPanels are ignored; a
            // mask of 0x5 clicks panels 0 and 2.
            if ((options.locks & (1u << (juce::uint32) i)) == 0)
                continue;

            const auto& panel = panels[(size_t) i];
            // The click point is 11 px left of the panel's right edge and 8 px below its top.
            const juce::Point<float> box ((float) panel.getRight() - 11.0f, (float) panel.getY() + 8.0f);
            const auto now = juce::Time::getCurrentTime();
            // A synthetic left-button press in the editor's own coordinates, handed straight to
            // mouseDown without a matching mouseUp.
            editor.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), box,
                                                juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                &editor, &editor, now, box, now, 1, false));
        }
    }

    if (options.status.isNotEmpty())
        processor.setStatusMessage (options.status);
    if (options.newerVersion)
        processor.newerSchemaVersion = 1;

    // No message loop runs during the render, so one manual tick lets the editor pick up the
    // status message and the badge flag before it is painted.
    editor.timerCallback();

    // Any other overlay name opens nothing; the parser already rejects other values.
    if (options.overlay == "presets")
        editor.setPresetOverlayVisible (true);
    else if (options.overlay == "save")
        editor.setSaveOverlayVisible (true);
    else if (options.overlay == "update")
        editor.showUpdateOverlay ({ "1.1.0", "https://example.com/tessorix", "https://example.com/tessorix/win",
                                   "A newer version" });

    // The zoom is the capture scale, so zoom 2 yields an image twice the editor's width and
    // height.
    auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, options.zoom);

    // A window closed on an update offer hands it back to the process's update checker for the
    // next window; a picture's offer was never real.
    if (options.overlay == "update")
        editor.hideUpdateOverlay();

    return image;
}

bool parseEditorSnapshotArguments (const juce::StringArray& args, EditorSnapshotOptions& options, juce::File& out,
                                   juce::String& error)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Every option but --badge needs a following value, checked before the name is matched, so
        // a trailing "--theme" or a trailing unknown option reports "missing value after ...".
        if (i + 1 >= args.size() && arg != "--badge")
        {
            error = "missing value after " + arg;
            return false;
        }

        if (arg == "--page")
        {
            const auto page = args[++i];
            if (page != "home" && page != "advanced") { error = "--page takes home or advanced"; return false; }
            options.advancedPage = page == "advanced";
        }
        else if (arg == "--theme")
        {
            const auto theme = args[++i];
            if (theme != "light" && theme != "dark") { error = "--theme takes light or dark"; return false; }
            options.dark = theme == "dark";
        }
        else if (arg == "--zoom")
        {
            options.zoom = args[++i].getFloatValue();
            // Text that is not a number reads as 0 and is rejected; the negated form also rejects
            // NaN.
            if (! (options.zoom >= 0.5f && options.zoom <= 4.0f)) { error = "--zoom takes 0.5 to 4"; return false; }
        }
        else if (arg == "--algo")
        {
            // Text that is not a number reads as 0 and is accepted as algorithm 0.
            options.algorithm = args[++i].getIntValue();
            if (options.algorithm < 0 || options.algorithm > 5) { error = "--algo takes 0 to 5"; return false; }
        }
        else if (arg == "--locks")
        {
            const auto text = args[++i];
            // "0x1F" and "31" both give 31; there is no range check, and bits beyond the panel
            // count are ignored when rendering.
            options.locks = (juce::uint32) (text.startsWithIgnoreCase ("0x") ? text.substring (2).getHexValue32() : text.getIntValue());
        }
        else if (arg == "--status")   options.status = args[++i];
        else if (arg == "--badge")    options.newerVersion = true;
        else if (arg == "--overlay")
        {
            options.overlay = args[++i];
            if (options.overlay != "presets" && options.overlay != "save" && options.overlay != "update")
            {
                error = "--overlay takes presets, save or update";
                return false;
            }
        }
        else if (arg == "--out")      out = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else
        {
            error = "unknown option " + arg;
            return false;
        }
    }

    // A default File means --out never appeared.
    if (out == juce::File())
    {
        error = "--out is required";
        return false;
    }

    return true;
}
