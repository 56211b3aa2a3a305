#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace bb
{
/** Starts the user's browser on a link; false when it could not be started. */
using BrowserLauncher = std::function<bool (const juce::String& url)>;

/** True for a link that may be handed to the user's browser: "https://", then a host of letters,
    digits, "." and "-" with an optional port (no user name), at most 2048 characters in all, and
    nothing but URI characters (RFC 3986) other than "$" and "'", with every "%" followed by two
    hex digits: no quote, backtick, backslash, blank or control character can get through. */
bool isSafeWebLink (const juce::String& url);

/** Runs xdg-open with the link as its one argument, without a shell (on Linux,
    juce::URL::launchInDefaultBrowser passes the link through /bin/sh), detached from this process.
    It inherits none of this process's descriptors but the standard three. It checks nothing: links
    go through openWebLink. False when xdg-open could not be started. */
bool startXdgOpen (const juce::String& url);

/** Opens a link in the default browser when it is a safe link, through `launch` (tests pass their
    own); a refused link is logged and opens nothing. False when the link is refused or the browser
    could not be started. Message thread. */
bool openWebLink (const juce::String& url, const BrowserLauncher& launch = startXdgOpen);
} // namespace bb
