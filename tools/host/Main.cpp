// tessorix-host: a small command-line VST3 host for testing and rendering.
//
//   tessorix-host factory  BUNDLE
//   tessorix-host info     BUNDLE [options]
//   tessorix-host render   BUNDLE OUT.wav [options]
//   tessorix-host save     BUNDLE OUT.state [options]
//   tessorix-host params   BUNDLE [options]
//
// options: --rate HZ --block N --seconds S --midi FILE.mid --state FILE --state-xml FILE.xml --set NAME=VALUE
//          (NAME is a parameter name or index, VALUE normalised 0..1) --bypass --time

#include "HostCommands.h"

namespace
{
void printUsage()
{
    std::cerr << "usage: tessorix-host (factory|info|render|save|params) BUNDLE [OUT] [options]\n"
                 "  --rate HZ --block N --seconds S --midi FILE.mid --state FILE --state-xml FILE.xml\n"
                 "  --set NAME=VALUE (parameter name or index, normalised value) --bypass --time\n";
}

bool parseOptions (const juce::StringArray& args, int first, host::RunOptions& options)
{
    for (int i = first; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        auto next = [&] () -> juce::String { return i + 1 < args.size() ? args[++i] : juce::String(); };

        if (arg == "--rate")          options.sampleRate = next().getDoubleValue();
        else if (arg == "--block")    options.blockSize = next().getIntValue();
        else if (arg == "--seconds")  options.seconds = next().getDoubleValue();
        else if (arg == "--midi")     options.midiFile = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--state")    options.stateIn = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--state-xml") options.stateXmlIn = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--bypass")   options.bypass = true;
        else if (arg == "--time")     options.timeIt = true;
        else if (arg == "--set")
        {
            auto pair = next();
            if (! pair.contains ("="))
                return false;
            options.parameterSets.set (pair.upToLastOccurrenceOf ("=", false, false),
                                       pair.fromLastOccurrenceOf ("=", false, false));
        }
        else
        {
            std::cerr << "unknown option: " << arg << "\n";
            return false;
        }
    }

    return options.sampleRate > 0.0 && options.blockSize > 0 && options.seconds >= 0.0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.size() < 2)
    {
        printUsage();
        return 2;
    }

    const auto command = args[0];
    host::RunOptions options;
    options.bundlePath = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]).getFullPathName();

    if (command == "factory")
        return host::printRawFactory (options.bundlePath);

    const bool needsOut = command == "render" || command == "save";
    const int firstOption = needsOut ? 3 : 2;

    if ((needsOut && args.size() < 3) || ! parseOptions (args, firstOption, options))
    {
        printUsage();
        return 2;
    }

    const auto out = needsOut ? juce::File::getCurrentWorkingDirectory().getChildFile (args[2]) : juce::File();

    if (command == "info")   return host::printInstanceInfo (options);
    if (command == "render") return host::render (options, out);
    if (command == "save")   return host::saveState (options, out);
    if (command == "params") return host::dumpParameters (options);

    printUsage();
    return 2;
}
