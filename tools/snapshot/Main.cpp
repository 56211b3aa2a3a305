// Renders the plug-in's editor to a PNG without a display, for looking at a page in a theme
// (run it with --help). The visualiser's area shows its background.

#include "EditorSnapshot.h"

#include "core/TessorixProcessor.h"

#include <iostream>

namespace
{
void printUsage (std::ostream& out)
{
    out << "usage: tessorix-snapshot --page home|advanced --theme light|dark --zoom Z [--algo N]\n"
           "       [--locks MASK] [--status TEXT] [--badge] [--overlay presets|save|update] --out FILE.png\n";
}

void printHelp (std::ostream& out)
{
    printUsage (out);
    out << "\n"
           "Paints the plug-in's editor window without a display, as a user would see it after bringing\n"
           "it to the described state, and writes it as PNG. The theme is switched in memory only; no\n"
           "preference file is written.\n"
           "\n"
           "  --page home|advanced    the page (default home)\n"
           "  --theme light|dark      the theme (default light)\n"
           "  --zoom Z                the render scale, 0.5 to 4, as the UI zoom scales the window (default 1)\n"
           "  --algo N                the FM routing, 0 to 5, which names the operator panels\n"
           "  --locks MASK            lock boxes clicked on the Advanced page: a bit mask, decimal or 0x...\n"
           "  --status TEXT           a status notice\n"
           "  --badge                 the \"MADE WITH NEWER VERSION\" badge\n"
           "  --overlay NAME          presets, save or update\n"
           "  --out FILE.png          where the picture goes\n"
           "\n"
           "output: the path and size of the PNG written.\n"
           "exit status: 0 written; 1 the PNG cannot be written; 2 bad arguments.\n";
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Help anywhere among the arguments wins before any parsing, even next to bad options.
    if (args.contains ("--help") || args.contains ("-h"))
    {
        printHelp (std::cout);
        return 0;
    }

    EditorSnapshotOptions options;
    juce::File out;
    juce::String error;

    // Parsing happens before the GUI initialiser exists, so bad arguments exit with 2 without
    // starting JUCE's GUI.
    if (! parseEditorSnapshotArguments (args, options, out, error))
    {
        std::cerr << "tessorix-snapshot: " << error << "\n";
        printUsage (std::cerr);
        std::cerr << "\"tessorix-snapshot --help\" explains the options, the output and the exit status.\n";
        return 2;
    }

    // The editor's components need the GUI initialised; the initialiser lives until main returns,
    // after the inner scope has ended.
    juce::ScopedJuceInitialiser_GUI juceInit;
    int result = 0;
    {
        // The inner scope destroys the processor before the initialiser shuts JUCE down; the
        // editor was already deleted inside renderEditorSnapshot.
        TessorixProcessor processor;
        const auto image = renderEditorSnapshot (processor, options);

        // JUCE's FileOutputStream appends to an existing file, so the old file is removed first to
        // keep a previous picture out of the new PNG.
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
            // For example "wrote /tmp/home.png (1200 x 800)", with the size already multiplied by
            // the zoom.
            std::cout << "wrote " << out.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
        }
    }

    return result;
}
