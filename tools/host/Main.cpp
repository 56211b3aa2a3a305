// tessorix-host: a small command-line VST3 host for testing and rendering (run it with --help).

#include "HostCommands.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
/** One command of the tool. A new command is one more row in `commands`. */
struct Command
{
    const char* name;
    const char* arguments;   // what follows the command's name
    const char* summary;
    bool writesFile;         // OUT follows BUNDLE
    bool takesOptions;       // the instance options (--rate, --state, --set, ...)
    bool takesRenderOptions; // --midi, --seconds, --time
    int (*run) (const host::RunOptions&);
};

const Command commands[] {
    { "factory", "BUNDLE",           "the module's raw VST3 factory: exports, vendor and every class",      false, false, false, host::printRawFactory },
    { "info",    "BUNDLE",           "an instance's buses, units, programs, latency, tail and parameters",  false, true,  false, host::printInstanceInfo },
    { "render",  "BUNDLE OUT.wav",   "plays MIDI through an instance into a stereo 32-bit float WAV",       true,  true,  true,  host::render },
    { "save",    "BUNDLE OUT.state", "writes an instance's state once the options are applied",             true,  true,  false, host::saveState },
    { "params",  "BUNDLE",           "every parameter's value once the options are applied",                false, true,  false, host::dumpParameters },
};

/** The usage line and the commands: what a mistyped command line gets. */
void printSynopsis (std::ostream& out)
{
    out << "usage: tessorix-host COMMAND BUNDLE [OUT] [options]\n"
           "       tessorix-host --help\n"
           "\n"
           "commands:\n";

    for (const auto& command : commands)
        out << "  " << juce::String (command.name).paddedRight (' ', 8)
            << juce::String (command.arguments).paddedRight (' ', 18) << command.summary << "\n";
}

void printHelp (std::ostream& out)
{
    printSynopsis (out);
    out << "\n"
           "Loads a VST3 bundle as a DAW does (through JUCE's VST3 hosting; \"factory\" reads the\n"
           "module's factory directly) and runs one command on it. BUNDLE is a folder NAME.vst3 that\n"
           "holds Contents/x86_64-linux/NAME.so. Plug-ins open an X display: without one, run the tool\n"
           "under xvfb-run.\n"
           "\n"
           "options (every command but factory):\n"
           "  --rate HZ           sample rate, 8000 to 384000 (default 48000)\n"
           "  --block N           block size, 1 to 8192 (default 512)\n"
           "  --state FILE        first restores a state written by \"save\"\n"
           "  --state-xml FILE    first restores a plug-in state document given as XML (a .prst preset)\n"
           "  --set NAME=VALUE    sets a parameter, by its name as \"params\" lists it or by its index, to\n"
           "                      a normalised value from 0 to 1; may be repeated\n"
           "  --bypass            switches the plug-in's bypass on\n"
           "options of render:\n"
           "  --midi FILE         plays a Standard MIDI File (default: a built-in phrase of 3.3 s)\n"
           "  --seconds S         renders S seconds (more than 0, at most 3600); by default the render\n"
           "                      lasts to the MIDI's end plus the plug-in's tail (at most 60 s of tail)\n"
           "  --time              also prints the processing time the plug-in took\n"
           "\n"
           "output:\n"
           "  factory  \"export NAME: yes|no\", then \"factory KEY: VALUE\" and \"class I KEY: VALUE\" lines\n"
           "  info     \"KEY: VALUE\" lines, then one line per parameter:\n"
           "           parameter INDEX<TAB>ID<TAB>NAME<TAB>automatable|fixed<TAB>VALUE\n"
           "  params   one line per parameter: INDEX<TAB>NAME<TAB>VALUE\n"
           "  render   length: the rendered seconds and where they come from; rendered: samples, rate\n"
           "           and file; peak: the largest sample magnitude (1 is full scale); with --time,\n"
           "           cpu: the plug-in's processing time as a percentage of one core in real time\n"
           "  save     saved: the state's size in bytes and its file\n"
           "  Parameter values are normalised, from 0 to 1.\n"
           "\n"
           "exit status: 0 done; 1 the bundle, a state or MIDI file, or the output cannot be used (the\n"
           "reason is printed); 2 bad arguments.\n";
}

/** A whole finite number within [low, high], or nothing. */
std::optional<double> parseNumber (const juce::String& text, double low, double high)
{
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod (utf8.c_str(), &end);

    if (utf8.empty() || end != utf8.c_str() + utf8.size() || errno != 0 || ! std::isfinite (value)
        || value < low || value > high)
        return {};

    return value;
}

/** Reads the arguments after the command's name into `options`; returns what is wrong, or nothing. */
juce::String parseArguments (const juce::StringArray& args, const Command& command, host::RunOptions& options)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    juce::StringArray positional;

    for (int i = 1; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (! arg.startsWith ("--"))
        {
            positional.add (arg);
            continue;
        }

        const bool renderOption = arg == "--midi" || arg == "--seconds" || arg == "--time";
        const bool instanceOption = arg == "--rate" || arg == "--block" || arg == "--state" || arg == "--state-xml"
                                    || arg == "--set" || arg == "--bypass";

        if (! renderOption && ! instanceOption)
            return "unknown option " + arg;

        if (! command.takesOptions)
            return juce::String (command.name) + " takes no options";

        if (renderOption && ! command.takesRenderOptions)
            return arg + " is an option of render only";

        if (arg == "--bypass") { options.bypass = true; continue; }
        if (arg == "--time")   { options.timeIt = true; continue; }

        if (i + 1 >= args.size())
            return arg + " needs a value";

        const auto value = args[++i];

        if (arg == "--rate")
        {
            const auto rate = parseNumber (value, 8000.0, 384000.0);
            if (! rate)
                return "--rate needs a sample rate from 8000 to 384000, not \"" + value + "\"";
            options.sampleRate = *rate;
        }
        else if (arg == "--block")
        {
            const auto block = parseNumber (value, 1.0, 8192.0);
            if (! block || *block != std::floor (*block))
                return "--block needs a whole number from 1 to 8192, not \"" + value + "\"";
            options.blockSize = (int) *block;
        }
        else if (arg == "--seconds")
        {
            const auto seconds = parseNumber (value, 0.0, host::maxRenderSeconds);
            if (! seconds || *seconds <= 0.0)
                return "--seconds needs a length above 0 and at most " + juce::String ((int) host::maxRenderSeconds)
                       + ", not \"" + value + "\"";
            options.seconds = *seconds;
        }
        else if (arg == "--set")
        {
            const auto name = value.upToLastOccurrenceOf ("=", false, false);
            const auto number = value.fromLastOccurrenceOf ("=", false, false);

            if (! value.contains ("=") || name.isEmpty() || ! parseNumber (number, 0.0, 1.0))
                return "--set needs NAME=VALUE with a value from 0 to 1, not \"" + value + "\"";

            options.parameterSets.set (name, number);
        }
        else if (arg == "--midi")      options.midiFile = cwd.getChildFile (value);
        else if (arg == "--state")     options.stateIn = cwd.getChildFile (value);
        else if (arg == "--state-xml") options.stateXmlIn = cwd.getChildFile (value);
    }

    const int expected = command.writesFile ? 2 : 1;

    if (positional.size() != expected)
        return juce::String (command.name) + " takes " + command.arguments + ", not "
               + (positional.isEmpty() ? juce::String ("nothing") : "\"" + positional.joinIntoString (" ") + "\"");

    options.bundle = cwd.getChildFile (positional[0]);

    if (command.writesFile)
    {
        options.output = cwd.getChildFile (positional[1]);

        if (options.output.isDirectory())
            return "OUT " + options.output.getFullPathName() + " is a folder; give a file name";
    }

    return {};
}

int badArguments (const juce::String& problem)
{
    std::cerr << "tessorix-host: " << problem << "\n\n";
    printSynopsis (std::cerr);
    std::cerr << "\n\"tessorix-host --help\" explains the options, the output and the exit status.\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.contains ("--help") || args.contains ("-h") || args[0] == "help")
    {
        printHelp (std::cout);
        return 0;
    }

    if (args.isEmpty())
        return badArguments ("no command given");

    const auto* command = std::find_if (std::begin (commands), std::end (commands),
                                        [&] (const Command& c) { return args[0] == c.name; });

    if (command == std::end (commands))
        return badArguments ("unknown command \"" + args[0] + "\"");

    host::RunOptions options;

    if (const auto problem = parseArguments (args, *command, options); problem.isNotEmpty())
        return badArguments (problem);

    // Opened before JUCE starts and closed after it ends: JUCE's own load shares this handle.
    juce::String whyNot;
    const auto module = host::ModuleFile::open (options.bundle, whyNot);

    if (module == nullptr)
    {
        std::cerr << "tessorix-host: bundle " << options.bundle.getFullPathName() << ": " << whyNot << "\n";
        return 1;
    }

    options.module = module.get();

    juce::ScopedJuceInitialiser_GUI juceInit;
    return command->run (options);
}
