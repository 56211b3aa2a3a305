#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TessorixProcessor;

/** What an editor snapshot shows. */
struct EditorSnapshotOptions
{
    bool advancedPage = false;
    bool dark = false;
    float zoom = 1.0f;           // the render scale, standing in for the UI zoom
    int algorithm = -1;          // FM_ALGO to show; -1 keeps the processor's
    juce::uint32 locks = 0;      // lock boxes to click on the Advanced page
    juce::String status;         // a status notice, shown through one timer tick
    bool newerVersion = false;   // the "MADE WITH NEWER VERSION" badge
    juce::String overlay;        // "", "presets", "save" or "update"
};

/** Opens an editor on the processor, brings it to the described state as a user would (page,
    theme, clicks on lock boxes, a tick of its timer) and paints it, without a display. The theme is
    switched in memory only; no preference file is written. Message thread. */
juce::Image renderEditorSnapshot (TessorixProcessor&, const EditorSnapshotOptions&);

/** Parses the snapshot tool's options (see tools/snapshot/Main.cpp); false on an unknown or bad
    option, with the reason in `error`. */
bool parseEditorSnapshotArguments (const juce::StringArray& args, EditorSnapshotOptions&, juce::File& out,
                                   juce::String& error);
