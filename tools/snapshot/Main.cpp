// Renders the plug-in's editor to a PNG without a display, for looking at a page in a theme.
//
//     tessorix-snapshot --page home|advanced --theme light|dark --zoom Z [--algo N] [--locks MASK]
//                       [--status TEXT] [--badge] [--overlay presets|save|update] --out FILE.png
//
// MASK is a lock bit mask (decimal or 0x...). The zoom is the render scale (the UI zoom's
// transform scales the window in the same way). The visualiser's area shows its background.

#include "EditorSnapshot.h"

#include "core/TessorixProcessor.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    EditorSnapshotOptions options;
    juce::File out;
    juce::String error;

    if (! parseEditorSnapshotArguments (args, options, out, error))
    {
        std::cerr << "tessorix-snapshot: " << error << "\n"
                     "usage: tessorix-snapshot --page home|advanced --theme light|dark --zoom Z [--algo N]\n"
                     "       [--locks MASK] [--status TEXT] [--badge] [--overlay presets|save|update] --out FILE.png\n";
        return 2;
    }

    int result = 0;
    {
        TessorixProcessor processor;
        const auto image = renderEditorSnapshot (processor, options);

        out.deleteFile();
        juce::FileOutputStream stream (out);
        juce::PNGImageFormat png;

        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        {
            std::cerr << "tessorix-snapshot: cannot write " << out.getFullPathName() << "\n";
            result = 1;
        }
        else
        {
            std::cout << "wrote " << out.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
        }
    }

    return result;
}
