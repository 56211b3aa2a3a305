#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace host
{
/**
    The shared library inside a VST3 bundle, opened with the dynamic loader before JUCE's hosting
    sees the bundle. JUCE reports any unusable bundle as "no plug-in found"; opening it here first
    says why (no such path, not a bundle, no module inside, a loader error, no VST3 entry point).
    JUCE's own load of the same library later gets this handle back, so the module loads once.
*/
class ModuleFile
{
public:
    /** Opens BUNDLE/Contents/<machine>-linux/<NAME>.so for the bundle NAME.vst3. On failure returns
        nullptr and sets `whyNot` to the reason, for example "no module inside: ... is missing".
    */
    static std::unique_ptr<ModuleFile> open (const juce::File& bundle, juce::String& whyNot);

    ~ModuleFile();

    /** An exported symbol of the module, or nullptr. */
    void* getFunction (const char* name) const;

    void* getNativeHandle() const noexcept { return handle; }

private:
    explicit ModuleFile (void* nativeHandle) : handle (nativeHandle) {}

    void* handle = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ModuleFile)
};
} // namespace host
