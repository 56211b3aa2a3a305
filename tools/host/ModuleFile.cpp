/*
 * Checks a VST3 bundle path step by step and opens the shared library inside it with the dynamic
 * loader, turning the first failed step into a readable reason in `whyNot`. The returned object
 * owns the loader handle, closes it when destroyed, and looks up exported symbols with dlsym.
 */
#include "ModuleFile.h"

#include <dlfcn.h>
#include <sys/utsname.h>

namespace host
{
namespace
{
/** The folder of the bundle that holds this machine's module ("x86_64-linux"), as JUCE looks it up. */
juce::String architectureFolder()
{
    // Zero-initialised so nothing stale is read; if uname fails the folder falls back to
    // "x86_64-linux", and on an aarch64 machine it becomes "aarch64-linux".
    utsname names {};
    return juce::String (uname (&names) == 0 ? names.machine : "x86_64") + "-linux";
}
} // namespace

std::unique_ptr<ModuleFile> ModuleFile::open (const juce::File& bundle, juce::String& whyNot)
{
    if (! bundle.exists())
    {
        whyNot = "no such file or folder";
        return {};
    }

    if (! bundle.isDirectory())
    {
        whyNot = "a file, not a VST3 bundle (a bundle is a folder named NAME.vst3)";
        return {};
    }

    if (! bundle.hasFileExtension (".vst3"))
    {
        whyNot = "not a VST3 bundle (a bundle is a folder named NAME.vst3)";
        return {};
    }

    // For /plugins/Foo.vst3 on x86_64 this is "Contents/x86_64-linux/Foo.so", the library named
    // after the bundle without its extension.
    const auto relative = "Contents/" + architectureFolder() + "/" + bundle.getFileNameWithoutExtension() + ".so";
    const auto binary = bundle.getChildFile (relative);

    if (! binary.existsAsFile())
    {
        whyNot = "no module inside: " + relative + " is missing";
        return {};
    }

    // Clears any pending loader error, so the dlerror read after a failed dlopen describes this
    // call and not an earlier one.
    dlerror();
    // RTLD_NOW resolves every symbol at once, so a library with unresolved symbols fails here with
    // a message instead of later; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* error = dlerror();
        whyNot = "the module cannot be loaded: " + juce::String::fromUTF8 (error != nullptr ? error : "unknown error");
        return {};
    }

    // Wrapped before the symbol check so that the early return below closes the handle through the
    // destructor.
    std::unique_ptr<ModuleFile> module (new ModuleFile (handle));

    if (module->getFunction ("GetPluginFactory") == nullptr)
    {
        whyNot = "the module exports no GetPluginFactory, so it is no VST3 module";
        return {};
    }

    return module;
}

ModuleFile::~ModuleFile()
{
    // The handle is never null here, because only open constructs the object and only after dlopen
    // succeeded.
    dlclose (handle);
}

void* ModuleFile::getFunction (const char* name) const
{
    return dlsym (handle, name);
}
} // namespace host
