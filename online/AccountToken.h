#pragma once

#include "online/OnlineFiles.h"

#include <juce_core/juce_core.h>

/**
    The account's bearer token: what a usable one looks like, when it expires, and its cache file.

    The token is a JSON Web Token: three base64url parts joined by "."; the second is a JSON object
    whose claim "exp" is the expiry in seconds since 1970. The cache (cloud_token.dat) holds the
    token's bytes XORed with a key derived from this machine's identity. The key is not stored, but
    any program of the user can derive it, so the XOR only keeps the token from being read at a
    glance: what protects it is the file's mode (owner only, set before a byte is written).
*/
namespace bb::accounttoken
{
/** Longest token accepted. */
inline constexpr int maxLength = 8192;

/** True for 1 to maxLength characters of A-Z, a-z, 0-9, ".", "_" and "-": nothing else can reach
    an Authorization header. */
bool isWellFormed (const juce::String& token);

/** The expiry in milliseconds since 1970 from the payload's "exp" claim, the seconds truncated
    and limited to the years 0 to 9999; 0 when it cannot be read (fewer than two parts, bad
    Base64, no JSON object, no numeric "exp"). */
juce::int64 readExpiryMs (const juce::String& token);

/** The cache key: the SHA-256 of the device's unique id (or, without one, the computer name and
    a fixed suffix) as 64 lower-case hex digits. Built afresh on each call. */
juce::String machineKey();

/** The token's UTF-8 bytes XORed with the key's ASCII bytes, the key repeating every 64 bytes.
    The same call turns cache bytes back into the token. */
juce::MemoryBlock applyKey (const juce::MemoryBlock& bytes, const juce::String& key);

/** Reads the cache: the token it holds, or empty when the file is missing, empty, unreadable,
    larger than maxLength or not a well-formed token once decoded (a cache copied from another
    machine decodes to garbage). */
juce::String readCache (const juce::File& file);

/** Writes the cache (owner-only mode); an empty token writes nothing and reports success. */
FileWriteResult writeCache (const juce::File& file, const juce::String& token);
} // namespace bb::accounttoken
