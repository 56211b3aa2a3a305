#pragma once

#include <juce_core/juce_core.h>

namespace bb
{
/** True for a link that may be handed to the user's browser: "https://", then a host of letters,
    digits, "." and "-" with an optional port (no user name), at most 2048 characters in all, and
    nothing but URI characters (RFC 3986) other than "$" and "'", with every "%" followed by two
    hex digits: no quote, backtick, backslash, blank or control character can get through. */
bool isSafeWebLink (const juce::String& url);

/** Opens a safe link in the default browser by running xdg-open with the link as its one
    argument, without a shell (on Linux, juce::URL::launchInDefaultBrowser passes the link through
    /bin/sh). False when the link is refused or xdg-open could not be started. Message thread. */
bool openWebLink (const juce::String& url);
} // namespace bb
