// Reads the module's class factory directly through the VST3 interfaces, as a host's scanner does.

#include "HostCommands.h"

#include <pluginterfaces/base/ipluginbase.h>

namespace host
{
namespace
{
// Writes the 16 bytes of a class ID as 32 uppercase hex digits, each byte padded to two (byte 0x0A
// gives "0A"); the cast through unsigned char keeps bytes above 0x7F from turning negative.
juce::String cidToString (const Steinberg::TUID cid)
{
    juce::String text;
    for (int i = 0; i < 16; ++i)
        text << juce::String::toHexString ((int) (unsigned char) cid[i]).paddedLeft ('0', 2).toUpperCase();
    return text;
}

// Reads four bytes from `offset` as characters; the caller uses offsets 8 and 12 to show the last
// two four-byte groups of the ID as text, so `offset + 3` must stay below 16.
juce::String fourCharsAt (const Steinberg::TUID cid, int offset)
{
    juce::String text;
    for (int i = 0; i < 4; ++i)
        text << juce::String::charToString ((juce::juce_wchar) (unsigned char) cid[offset + i]);
    return text;
}

// IPluginFactory2's interface ID in the non-COM (Linux) byte order.
const Steinberg::TUID factory2Iid = { 0x00, 0x07, (char) 0xB6, 0x50, (char) 0xF2, 0x4B, 0x4C, 0x0B,
                                      (char) 0xA4, 0x64, (char) 0xED, (char) 0xB9, (char) 0xF0, 0x0B, 0x2A, (char) 0xBB };
} // namespace

// Reports which entry points the module exports, calls ModuleEntry with the native handle, prints
// the factory and each class, then calls ModuleExit. It returns 0 only when a factory was
// obtained, otherwise 1; `options.module` is dereferenced, so it must be set.
int printRawFactory (const RunOptions& options)
{
    const auto& module = *options.module;

    using EntryFn = bool (*) (void*);
    using ExitFn = bool (*)();
    using FactoryFn = Steinberg::IPluginFactory* (*)();

    auto moduleEntry = reinterpret_cast<EntryFn> (module.getFunction ("ModuleEntry"));
    auto moduleExit = reinterpret_cast<ExitFn> (module.getFunction ("ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFn> (module.getFunction ("GetPluginFactory"));

    std::cout << "export ModuleEntry: " << (moduleEntry != nullptr ? "yes" : "no") << "\n"
              << "export ModuleExit: " << (moduleExit != nullptr ? "yes" : "no") << "\n"
              << "export GetPluginFactory: " << (getFactory != nullptr ? "yes" : "no") << "\n";

    // All three exports are required before any of them is called.
    if (moduleEntry == nullptr || moduleExit == nullptr || getFactory == nullptr)
    {
        std::cerr << "tessorix-host: the module lacks a VST3 entry point\n";
        return 1;
    }

    // ModuleEntry must succeed before GetPluginFactory is called; on this failure path ModuleExit
    // is not called.
    if (! moduleEntry (module.getNativeHandle()))
    {
        std::cerr << "tessorix-host: the module's ModuleEntry failed\n";
        return 1;
    }

    int result = 1;

    if (auto* factory = getFactory())
    {
        Steinberg::PFactoryInfo info {};
        factory->getFactoryInfo (&info);
        std::cout << "factory vendor: " << info.vendor << "\n"
                  << "factory url: " << info.url << "\n"
                  << "factory email: " << info.email << "\n"
                  << "factory flags: " << info.flags << "\n";

        Steinberg::IPluginFactory2* factory2 = nullptr;
        // The returned result code is ignored; `factory2` starts as null, and the null checks
        // below decide whether the extended class info is read.
        factory->queryInterface (factory2Iid, reinterpret_cast<void**> (&factory2));

        const auto numClasses = factory->countClasses();
        std::cout << "classes: " << numClasses << "\n";

        for (Steinberg::int32 i = 0; i < numClasses; ++i)
        {
            Steinberg::PClassInfo classInfo {};
            factory->getClassInfo (i, &classInfo);
            std::cout << "class " << i << " name: " << classInfo.name << "\n"
                      << "class " << i << " category: " << classInfo.category << "\n"
                      << "class " << i << " cid: " << cidToString (classInfo.cid) << "\n"
                      << "class " << i << " cid codes: " << fourCharsAt (classInfo.cid, 8) << " "
                      << fourCharsAt (classInfo.cid, 12) << "\n"
                      << "class " << i << " cardinality: " << classInfo.cardinality << "\n";

            if (factory2 != nullptr)
            {
                Steinberg::PClassInfo2 info2 {};
                // The extended fields are printed only when the call reports kResultOk; otherwise
                // the class keeps just its basic lines.
                if (factory2->getClassInfo2 (i, &info2) == Steinberg::kResultOk)
                    std::cout << "class " << i << " subcategories: " << info2.subCategories << "\n"
                              << "class " << i << " vendor: " << info2.vendor << "\n"
                              << "class " << i << " version: " << info2.version << "\n"
                              << "class " << i << " sdk: " << info2.sdkVersion << "\n"
                              << "class " << i << " flags: " << info2.classFlags << "\n";
            }
        }

        // Releases the reference the query added before the factory itself is released.
        if (factory2 != nullptr)
            factory2->release();

        factory->release();
        result = 0;
    }
    else
    {
        std::cerr << "tessorix-host: GetPluginFactory returned no factory\n";
    }

    // Called whether or not a factory came back, pairing with the ModuleEntry that succeeded
    // above.
    moduleExit();
    return result;
}
} // namespace host
