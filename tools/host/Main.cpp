// tessorix-host: a small command-line VST3 host for testing and rendering (run it with --help).

#include "HostCommands.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
/** Groups of options; each command takes the groups it names. */
enum OptionGroup : unsigned
{
    // Each group is its own bit, so a command's optionGroups can OR several together and a test
    // with & picks out one.
    instanceOptions = 1, // how the instance is set up before the command runs
    renderOptions = 2,
    editorOptions = 4,   // the editor window
};

/** One command of the tool. A new command is one more row in `commands`. */
struct Command
{
    const char* name;
    const char* arguments; // what follows the command's name
    const char* summary;
    bool writesFile;       // OUT follows BUNDLE
    // A bit set of OptionGroup values; zero means the command accepts no option at all, which
    // parseArguments reports in those words.
    unsigned optionGroups;
    // Called from main once the module is open and JUCE is initialised; its return value becomes
    // the process exit status.
    int (*run) (const host::RunOptions&);
};

// Row order is the order printSynopsis lists the commands and commandsTaking names them; main
// matches the first argument against name exactly.
const Command commands[] {
    { "factory", "BUNDLE",           "the module's raw VST3 factory: exports, vendor and every class",     false, 0,                               host::printRawFactory },
    { "info",    "BUNDLE",           "an instance's buses, units, programs, latency, tail and parameters", false, instanceOptions,                 host::printInstanceInfo },
    { "render",  "BUNDLE OUT.wav",   "plays MIDI through an instance into a stereo 32-bit float WAV",      true,  instanceOptions | renderOptions, host::render },
    { "save",    "BUNDLE OUT.state", "writes an instance's state once the options are applied",            true,  instanceOptions,                 host::saveState },
    { "params",  "BUNDLE",           "every parameter's value once the options are applied",               false, instanceOptions,                 host::dumpParameters },
    { "memory",  "BUNDLE",           "the resident size each further instance adds, 16 in one process",   false, instanceOptions,                 host::measureMemory },
    { "editor",  "BUNDLE",           "opens the plug-in's editor in a window while audio plays",           false, instanceOptions | editorOptions, host::openEditor },
};

/** A whole finite number within [low, high], or nothing. */
std::optional<double> parseNumber (const juce::String& text, double low, double high)
{
    // Converted to std::string so strtod's end pointer can be compared against the text's full
    // length.
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    // errno is cleared first because strtod only sets it on a range error, such as "1e999"
    // overflowing, and a stale value would reject good input.
    errno = 0;
    const double value = std::strtod (utf8.c_str(), &end);

    // Rejected are empty text, trailing characters ("48k" stops at "k"), range errors, infinities
    // and NaN, and values outside the bounds, which are inclusive. Fractions pass here; callers
    // that need whole numbers compare with std::floor themselves.
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || errno != 0 || ! std::isfinite (value)
        || value < low || value > high)
        return {};

    return value;
}

juce::File fromWorkingDirectory (const juce::String& path)
{
    // Relative paths resolve against the current directory, while getChildFile keeps an absolute
    // path as it stands.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** One option. `apply` stores its value (switches get an empty one) and returns what is wrong
    with it, or nothing. A new option is one more row in `options`.
*/
struct Option
{
    const char* name;
    const char* value; // nullptr for a switch
    // Each option belongs to exactly one group; parseArguments refuses it for a command whose
    // optionGroups lack that bit.
    OptionGroup group;
    const char* help;
    // Returns an empty string on success; any non-empty text stops parsing and becomes the message
    // badArguments prints.
    juce::String (*apply) (const juce::String& value, host::RunOptions&);
};

// parseArguments looks options up by exact name, and there is no "--name=value" form: a value is
// always the next argument.
const Option options[] {
    { "--rate", "HZ", instanceOptions, "sample rate, 8000 to 384000 (default 48000)",
      [] (const juce::String& v, host::RunOptions& o) -> juce::String
      {
          const auto rate = parseNumber (v, 8000.0, 384000.0);
          // On failure sampleRate becomes 0, but the returned message stops parseArguments, so no
          // command runs with it.
          o.sampleRate = rate.value_or (0.0);
          return rate ? juce::String() : "--rate needs a sample rate from 8000 to 384000, not \"" + v + "\"";
      } },
    { "--block", "N", instanceOptions, "block size, 1 to 8192 (default 512)",
      [] (const juce::String& v, host::RunOptions& o) -> juce::String
      {
          const auto block = parseNumber (v, 1.0, 8192.0);
          // parseNumber admits fractions, so "512.5" is caught here by comparing the value with
          // its floor.
          if (! block || *block != std::floor (*block))
              return "--block needs a whole number from 1 to 8192, not \"" + v + "\"";
          o.blockSize = (int) *block;
          return {};
      } },
    { "--state", "FILE", instanceOptions, "first restores a state written by \"save\"",
      [] (const juce::String& v, host::RunOptions& o) { o.stateIn = fromWorkingDirectory (v); return juce::String(); } },
    { "--state-xml", "FILE", instanceOptions, "first restores a plug-in state document given as XML (a .prst preset)",
      [] (const juce::String& v, host::RunOptions& o) { o.stateXmlIn = fromWorkingDirectory (v); return juce::String(); } },
    { "--set", "NAME=VALUE", instanceOptions,
      "sets a parameter, by its name as \"params\" lists it or by its index, to\n"
      "a normalised value from 0 to 1; may be repeated",
      [] (const juce::String& v, host::RunOptions& o) -> juce::String
      {
          // Split at the last "=", so a name may itself contain "=": "a=b=0.5" gives the name
          // "a=b" and the value "0.5".
          const auto name = v.upToLastOccurrenceOf ("=", false, false);
          const auto number = v.fromLastOccurrenceOf ("=", false, false);
          if (! v.contains ("=") || name.isEmpty() || ! parseNumber (number, 0.0, 1.0))
              return "--set needs NAME=VALUE with a value from 0 to 1, not \"" + v + "\"";
          // The checked text is stored, not the parsed double; setting the same name again
          // replaces its earlier value.
          o.parameterSets.set (name, number);
          return {};
      } },
    { "--bypass", nullptr, instanceOptions, "switches the plug-in's bypass on",
      [] (const juce::String&, host::RunOptions& o) { o.bypass = true; return juce::String(); } },
    { "--midi", "FILE", renderOptions, "plays a Standard MIDI File (default: a built-in phrase of 3.3 s)",
      [] (const juce::String& v, host::RunOptions& o) { o.midiFile = fromWorkingDirectory (v); return juce::String(); } },
    { "--seconds", "S", renderOptions,
      "renders S seconds (more than 0, at most 3600); by default the render\n"
      "lasts to the MIDI's end plus the plug-in's tail (at most 60 s of tail)",
      [] (const juce::String& v, host::RunOptions& o) -> juce::String
      {
          // parseNumber's range includes 0, so the zero case is refused separately just below.
          const auto seconds = parseNumber (v, 0.0, host::maxRenderSeconds);
          if (! seconds || *seconds <= 0.0)
              return "--seconds needs a length above 0 and at most " + juce::String ((int) host::maxRenderSeconds)
                     + ", not \"" + v + "\"";
          o.seconds = *seconds;
          return {};
      } },
    { "--time", nullptr, renderOptions, "also prints the processing time the plug-in took",
      [] (const juce::String&, host::RunOptions& o) { o.timeIt = true; return juce::String(); } },
    { "--realtime", nullptr, renderOptions, "hands out blocks at the pace a sound card would, as a DAW plays",
      [] (const juce::String&, host::RunOptions& o) { o.realtime = true; return juce::String(); } },
    { "--cycles", "N", editorOptions, "opens and closes the editor N times, 1 to 1000 (default 1)",
      [] (const juce::String& v, host::RunOptions& o) -> juce::String
      {
          const auto cycles = parseNumber (v, 1.0, 1000.0);
          if (! cycles || *cycles != std::floor (*cycles))
              return "--cycles needs a whole number from 1 to 1000, not \"" + v + "\"";
          o.editorCycles = (int) *cycles;
          return {};
      } },
    { "--open-seconds", "S", editorOptions, "keeps the editor open S seconds each time, 0 to 600 (default 2)",
      [] (const juce::String& v, host::RunOptions& o) -> juce::String
      {
          const auto seconds = parseNumber (v, 0.0, 600.0);
          // As with --rate, 0 is stored on failure but never used because the message ends
          // parsing; a parsed 0 is a valid request here.
          o.editorOpenSeconds = seconds.value_or (0.0);
          return seconds ? juce::String() : "--open-seconds needs a time from 0 to 600, not \"" + v + "\"";
      } },
    { "--capture", "FILE.png", editorOptions, "writes the X server's picture of the editor (first opening)",
      [] (const juce::String& v, host::RunOptions& o) { o.capture = fromWorkingDirectory (v); return juce::String(); } },
    { "--click-menu", nullptr, editorOptions,
      "clicks the settings menu button each time, and leaves the menu open\nwhen the editor closes",
      [] (const juce::String&, host::RunOptions& o) { o.clickMenu = true; return juce::String(); } },
    { "--capture-menu", "FILE.png", editorOptions, "with --click-menu: the picture with the menu open",
      [] (const juce::String& v, host::RunOptions& o) { o.captureMenu = fromWorkingDirectory (v); return juce::String(); } },
    { "--click", "X,Y", editorOptions,
      "clicks the editor at X,Y of its 920 x 615 layout, after the first capture\n"
      "of each opening; may be repeated (clicked in order). On the first opening\n"
      "each click waits until the window shows its answer (up to 5 s)",
      [] (const juce::String& v, host::RunOptions& o) -> juce::String
      {
          // Split at the first comma; 919 and 614 are the last pixel columns and rows of the 920 x
          // 615 layout, so "10,20" adds the point (10, 20).
          const auto x = parseNumber (v.upToFirstOccurrenceOf (",", false, false), 0.0, 919.0);
          const auto y = parseNumber (v.fromFirstOccurrenceOf (",", false, false), 0.0, 614.0);
          // Without a comma the y part is empty and fails already, and the containsChar test
          // states the rule outright.
          if (! v.containsChar (',') || ! x || ! y || *x != std::floor (*x) || *y != std::floor (*y))
              return "--click needs whole numbers X,Y within 920 x 615, not \"" + v + "\"";
          // Points keep their command-line order, which is the order they are clicked in.
          o.clicks.add ({ (int) *x, (int) *y });
          return {};
      } },
    { "--capture-clicked", "FILE.png", editorOptions, "with --click: the picture after the clicks (first opening)",
      [] (const juce::String& v, host::RunOptions& o) { o.captureClicked = fromWorkingDirectory (v); return juce::String(); } },
};

/** The names of the commands that take a group of options: "info, render, save, params". */
juce::String commandsTaking (OptionGroup group)
{
    // For example, renderOptions gives "render" and editorOptions gives "editor"; instanceOptions
    // gives every command except "factory", in table order.
    juce::StringArray names;
    for (const auto& command : commands)
        if ((command.optionGroups & group) != 0)
            names.add (command.name);

    return names.joinIntoString (", ");
}

/** The usage line and the commands: what a mistyped command line gets. */
void printSynopsis (std::ostream& out)
{
    out << "usage: tessorix-host COMMAND BUNDLE [OUT] [options]\n"
           "       tessorix-host --help\n"
           "\n"
           "commands:\n";

    // paddedRight only pads, so a name or arguments text longer than its width pushes the summary
    // right instead of being cut.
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
           "under xvfb-run.\n";

    const auto optionWithValue = [] (const auto& option)
    {
        // A switch ends with the space after its name; that space only counts toward the column
        // width.
        return juce::String (option.name) + " " + (option.value != nullptr ? option.value : "");
    };

    // The help texts start in one column, two spaces after the longest option.
    int optionColumn = 0;

    // With the current rows the widest is "--capture-clicked FILE.png" at 26 characters, so
    // optionColumn becomes 28.
    for (const auto& option : options)
        optionColumn = juce::jmax (optionColumn, optionWithValue (option).length() + 2);

    // Options print group by group in this fixed order, whatever their order in the table.
    for (auto group : { instanceOptions, renderOptions, editorOptions })
    {
        out << "\noptions of " << commandsTaking (group) << ":\n";

        for (const auto& option : options)
            if (option.group == group)
                out << "  " << optionWithValue (option).paddedRight (' ', optionColumn)
                    << juce::String (option.help).replace ("\n", "\n" + juce::String().paddedRight (' ', optionColumn + 2)) << "\n";
    }

    out << "\n"
           "output:\n"
           "  factory  \"export NAME: yes|no\", then \"factory KEY: VALUE\" and \"class I KEY: VALUE\" lines\n"
           "  info     \"KEY: VALUE\" lines, then one line per parameter:\n"
           "           parameter INDEX<TAB>ID<TAB>NAME<TAB>automatable|fixed<TAB>VALUE\n"
           "  params   one line per parameter: INDEX<TAB>NAME<TAB>VALUE\n"
           "  render   length: the rendered seconds and where they come from; rendered: samples, rate\n"
           "           and file; peak: the largest sample magnitude (1 is full scale); with --time,\n"
           "           cpu: the plug-in's processing time as a percentage of one core in real time\n"
           "  save     saved: the state's size in bytes and its file\n"
           "  editor   editor size: the window's size in pixels; captured: each picture written;\n"
           "           audio blocks rendered and audio peak while the editor was open; editor\n"
           "           cycles and the median time to create the editor; x errors ignored\n"
           "  Parameter values are normalised, from 0 to 1.\n"
           "\n"
           "exit status: 0 done; 1 the bundle, a state or MIDI file, or the output cannot be used, or\n"
           "the editor did not open, play or capture (the reason is printed); 2 bad arguments.\n";
}

/** Reads the arguments after the command's name into `run`; returns what is wrong, or nothing. */
juce::String parseArguments (const juce::StringArray& args, const Command& command, host::RunOptions& run)
{
    // Collects BUNDLE and, for commands that write a file, OUT; their count is checked only after
    // every option is read.
    juce::StringArray positional;

    // Starts at 1 because args[0] is the command name main already matched, and options and
    // positional arguments may come in any order.
    for (int i = 1; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // Anything not starting with "--" is positional, including a lone "-" or a negative
        // number.
        if (! arg.startsWith ("--"))
        {
            positional.add (arg);
            continue;
        }

        const auto* option = std::find_if (std::begin (options), std::end (options),
                                           [&] (const Option& o) { return arg == o.name; });

        if (option == std::end (options))
            return "unknown option " + arg;

        if ((command.optionGroups & option->group) == 0)
            return command.optionGroups == 0 ? juce::String (command.name) + " takes no options"
                                             : arg + " is an option of " + commandsTaking (option->group) + " only";

        // The value is the next argument whatever it looks like, so "--midi --time" takes "--time"
        // as the MIDI file's name.
        if (option->value != nullptr && i + 1 >= args.size())
            return arg + " needs a value";

        // The ++i inside the call consumes the value so the loop skips it. Options apply in order,
        // so a repeated single-valued option keeps its last value.
        if (const auto problem = option->apply (option->value != nullptr ? args[++i] : juce::String(), run);
            problem.isNotEmpty())
            return problem;
    }

    // Checked after all options, so options may sit before, between or after BUNDLE and OUT.
    const int expected = command.writesFile ? 2 : 1;

    // For example, "render synth.vst3" has one positional and gets: render takes BUNDLE OUT.wav,
    // not "synth.vst3".
    if (positional.size() != expected)
        return juce::String (command.name) + " takes " + command.arguments + ", not "
               + (positional.isEmpty() ? juce::String ("nothing") : "\"" + positional.joinIntoString (" ") + "\"");

    // The bundle's existence is not checked here; ModuleFile::open in main reports that case with
    // exit status 1.
    run.bundle = fromWorkingDirectory (positional[0]);

    if (command.writesFile)
    {
        run.output = fromWorkingDirectory (positional[1]);

        // Only an existing folder is refused; a file that does not exist yet is accepted, since
        // the command writes it.
        if (run.output.isDirectory())
            return "OUT " + run.output.getFullPathName() + " is a folder; give a file name";
    }

    return {};
}

// Exit status 2 separates usage mistakes from failures at run time, which return 1.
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

    // Checked before the command lookup, so "--help" anywhere on the line prints help and exits 0,
    // even as an option's value; args[0] of an empty array is an empty string, so no arguments
    // falls through to the next check.
    if (args.contains ("--help") || args.contains ("-h") || args[0] == "help")
    {
        printHelp (std::cout);
        return 0;
    }

    if (args.isEmpty())
        return badArguments ("no command given");

    // Matching is exact and case-sensitive, so a line that starts with an option gets "unknown
    // command".
    const auto* command = std::find_if (std::begin (commands), std::end (commands),
                                        [&] (const Command& c) { return args[0] == c.name; });

    if (command == std::end (commands))
        return badArguments ("unknown command \"" + args[0] + "\"");

    host::RunOptions run;

    if (const auto problem = parseArguments (args, *command, run); problem.isNotEmpty())
        return badArguments (problem);

    // Opened before JUCE starts and closed after it ends: JUCE's own load shares this handle.
    juce::String whyNot;
    // On failure this returns null and leaves the reason in whyNot.
    const auto module = host::ModuleFile::open (run.bundle, whyNot);

    if (module == nullptr)
    {
        std::cerr << "tessorix-host: bundle " << run.bundle.getFullPathName() << ": " << whyNot << "\n";
        return 1;
    }

    // A raw pointer into module, which lives until main returns and so outlasts command->run.
    run.module = module.get();

    // Locals are destroyed in reverse order of declaration, so declaring this after module is what
    // makes JUCE shut down before the module is closed.
    juce::ScopedJuceInitialiser_GUI juceInit;
    return command->run (run);
}
