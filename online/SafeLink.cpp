/*
 * Decides whether a link may reach the user's browser and, on Linux, launches xdg-open on it.
 * isSafeWebLink checks the whole text character by character, then the percent escapes, then the
 * authority through isValidAuthority. openWebLink checks before it hands the link to a launcher,
 * so a link can reach startXdgOpen unchecked only when startXdgOpen is called directly.
 * startXdgOpen finds xdg-open on PATH and starts it through a double fork, with no shell in
 * between.
 */
#include "online/SafeLink.h"

#include "core/LogFile.h"
#include "online/ServiceJson.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace bb
{
namespace
{
constexpr int maxLinkLength = 2048;

bool isHostCharacter (juce::juce_wchar c) noexcept
{
    // ASCII letters and digits only: the bound comes first because isLetterOrDigit would also
    // accept non-ASCII letters.
    return (c < 0x80 && juce::CharacterFunctions::isLetterOrDigit (c)) || c == '.' || c == '-';
}

bool isLinkCharacter (juce::juce_wchar c) noexcept
{
    // Space, every control character and everything outside ASCII are refused here, before the
    // letter test and the list of allowed punctuation are reached.
    if (c >= 0x80 || c <= 0x20)
        return false;

    if (juce::CharacterFunctions::isLetterOrDigit (c))
        return true;

    return juce::String ("-._~:/?#[]@!&()*+,;=%").containsChar (c);
}

bool isValidAuthority (const juce::String& authority)
{
    // For "example.org:8443" the host is "example.org" and the port "8443". Without a colon,
    // fromFirstOccurrenceOf gives an empty port, which the check below never looks at.
    const auto host = authority.upToFirstOccurrenceOf (":", false, false);
    const auto port = authority.fromFirstOccurrenceOf (":", false, false);

    // An "@" or "[" is no host character, so a user name or a bracketed address fails in the loop
    // below.
    if (host.isEmpty() || host.startsWithChar ('.') || host.startsWithChar ('-'))
        return false;

    for (auto p = host.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isHostCharacter (*p))
            return false;

    // A colon needs 1 to 5 digits up to 65535: "a.b:" and "a.b:70000" are refused, and so is
    // "a.b:1:2", whose port holds a colon.
    if (authority.containsChar (':'))
        return port.isNotEmpty() && port.length() <= 5 && port.containsOnly ("0123456789") && port.getIntValue() <= 65535;

    return true;
}

/** The full path of xdg-open on PATH; empty when there is none. */
std::string findXdgOpen()
{
    const auto* path = std::getenv ("PATH");
    juce::StringArray folders;
    // Without PATH, only /usr/bin and /bin are searched.
    folders.addTokens (path != nullptr ? juce::String::fromUTF8 (path) : juce::String ("/usr/bin:/bin"), ":", {});

    for (const auto& folder : folders)
    {
        // Relative and empty PATH entries are skipped, so the result never depends on the current
        // folder.
        const auto candidate = juce::File::isAbsolutePath (folder) ? juce::File (folder).getChildFile ("xdg-open") : juce::File();

        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName().toStdString();
    }

    return {};
}
} // namespace

bool isSafeWebLink (const juce::String& url)
{
    const juce::String scheme ("https://");

    if (! url.startsWith (scheme) || url.length() > maxLinkLength)
        return false;

    for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isLinkCharacter (*p))
            return false;

    for (int i = url.indexOfChar ('%'); i >= 0; i = url.indexOfChar (i + 1, '%'))
        if (juce::CharacterFunctions::getHexDigitValue (url[i + 1]) < 0 || juce::CharacterFunctions::getHexDigitValue (url[i + 2]) < 0)
            return false;

    const auto rest = url.substring (scheme.length());
    const auto end = rest.indexOfAnyOf ("/?#");
    // The authority ends at the first "/", "?" or "#"; when none is there, it runs to the end of
    // the link.
    return isValidAuthority (end >= 0 ? rest.substring (0, end) : rest);
}

bool openWebLink (const juce::String& url, const BrowserLauncher& launch)
{
    if (! isSafeWebLink (url))
    {
        LogFile::instance().write (LogFile::warning, "Web link refused (not a strictly formed https link): "
                                                         + cleanServiceText (url, 200));
        return false;
    }

    // A null launcher counts as a browser that could not be started.
    return launch != nullptr && launch (url);
}

bool startXdgOpen (const juce::String& url)
{
    const auto program = findXdgOpen();

    if (program.empty())
        return false;

    // Everything the child needs is built before the fork: after it, only async-signal-safe calls.
    const auto link = url.toStdString();
    char* const argv[] = { const_cast<char*> (program.c_str()), const_cast<char*> (link.c_str()), nullptr };
    const auto openMax = ::sysconf (_SC_OPEN_MAX);
    // Bounds the fallback loop that closes descriptors: the soft limit, capped at 65536, or 1024
    // when sysconf gives no limit.
    const int lastDescriptor = (int) (openMax > 0 ? juce::jmin (openMax, 65536L) : 1024L) - 1;

    // Two forks, so that xdg-open (and a browser it may wait for) is no child of the host's
    // process and leaves no zombie behind.
    const pid_t child = ::fork();

    if (child == 0)
    {
        // The middle process exits at once, so the grandchild is taken over by another process,
        // and the wait below returns without waiting for the browser.
        const pid_t grandchild = ::fork();

        if (grandchild == 0)
        {
            ::setsid();

            // The host's descriptors (audio devices, sockets, open files) are not for the browser
            // to keep for as long as it runs.
            if (::close_range (3, ~0u, 0) != 0)
                for (int fd = 3; fd <= lastDescriptor; ++fd)
                    ::close (fd);

            ::execv (argv[0], argv);
            ::_exit (127);
        }

        ::_exit (grandchild > 0 ? 0 : 1);
    }

    // The fork failed, so nothing was started.
    if (child < 0)
        return false;

    int status = 0;

    // Restarts the wait when a signal interrupts it; any other error gives false.
    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return false;

    // True means that the second fork succeeded. Whether execv ran xdg-open is never reported back
    // here.
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace bb
