#pragma once

#include <juce_core/juce_core.h>

// The editor's two preference files in the application-data folder. They carry the user's last
// choice in the settings menu to new plug-in instances; an instance reads each at most once (the
// processor caches the answer). Message thread. Failures are logged as warnings and never shown.

/** "ui_zoom": the UI zoom as text with two decimals, for example "1.25". */
juce::File getUiZoomFile();

/** "open_advanced": while it exists, new instances open on the Advanced page. */
juce::File getOpenAdvancedFile();

/** The stored zoom snapped to a level; 1.0 when the file is missing, over 64 bytes, or holds no
    number between 0.5 and 4. */
float readUiZoomPreference();

/** Writes the zoom with two decimals, through a temporary file beside the target. */
void writeUiZoomPreference (float zoom);

bool readOpenAdvancedPreference();

/** True creates the file (holding "advanced"), false deletes it. */
void writeOpenAdvancedPreference (bool openAdvanced);
