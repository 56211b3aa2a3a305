#include "online/AccountToken.h"

#include "online/ServiceJson.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace bb::accounttoken
{
namespace
{
// Seconds of 9999-12-31T23:59:59Z: "exp" is limited to this before it is scaled to milliseconds.
constexpr double maxExpirySeconds = 253402300799.0;

bool isTokenCharacter (juce::juce_wchar c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
        || c == '.' || c == '_' || c == '-';
}

std::string readSystemFile (const char* path)
{
    std::ifstream in (path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/** This machine's identity, from the same data that juce::SystemStats::getUniqueDeviceID combines
    (the board serial or else the BIOS fields, then the processor's family, model, name and vendor),
    but read from the files themselves. JUCE runs `cat` and `lscpu` as child processes, and its
    child allocates between fork and exec: in a process with other threads (every host; the sync
    thread asks for the key) that child can hang for ever, and the thread waiting for it with it. */
juce::String deviceIdentity()
{
    const auto read = [] (const char* path) { return juce::String::fromUTF8 (readSystemFile (path).c_str()); };

    auto data = read ("/sys/class/dmi/id/board_serial");

    if (data.isEmpty())
        data = read ("/sys/class/dmi/id/bios_date") + read ("/sys/class/dmi/id/bios_release")
             + read ("/sys/class/dmi/id/bios_vendor") + read ("/sys/class/dmi/id/bios_version");

    juce::StringArray cpuLines;
    cpuLines.addLines (read ("/proc/cpuinfo"));

    const auto cpuField = [&cpuLines] (const char* key)
    {
        for (const auto& line : cpuLines)
            if (line.upToFirstOccurrenceOf (":", false, false).trim() == key)
                return line.fromFirstOccurrenceOf (":", false, false).trim();

        return juce::String();
    };

    data += cpuField ("cpu family") + cpuField ("model") + cpuField ("model name") + cpuField ("vendor_id");
    return data.isEmpty() ? juce::String() : juce::String ((juce::uint64) data.hashCode64());
}
} // namespace

bool isWellFormed (const juce::String& token)
{
    const auto length = token.length();

    if (length < 1 || length > maxLength)
        return false;

    for (auto p = token.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isTokenCharacter (*p))
            return false;

    return true;
}

juce::int64 readExpiryMs (const juce::String& token)
{
    juce::StringArray parts;
    parts.addTokens (token, ".", {});

    if (parts.size() < 2)
        return 0;

    auto payload = parts[1].replaceCharacter ('-', '+').replaceCharacter ('_', '/');

    while (payload.length() % 4 != 0)
        payload << "=";

    juce::MemoryOutputStream decoded;

    if (! juce::Base64::convertFromBase64 (decoded, payload))
        return 0;

    // Any claim may hold a number too long for 64 bits; it must not hide "exp".
    const auto claims = bb::json::parseAnswer (decoded.toUTF8(), bb::json::LongIntegers::readAsDouble);
    const auto& exp = claims.getProperty ("exp", {});

    if (! (exp.isInt() || exp.isInt64() || exp.isDouble()))
        return 0;

    const auto seconds = (double) exp;

    if (! std::isfinite (seconds))
        return 0;

    return (juce::int64) std::trunc (juce::jlimit (-maxExpirySeconds, maxExpirySeconds, seconds)) * 1000;
}

juce::String machineKey()
{
    static const auto deviceId = deviceIdentity();
    auto identity = deviceId;

    if (identity.isEmpty())
        identity = juce::SystemStats::getComputerName() + "#Tsx-1.0K";

    return juce::SHA256 (identity.toUTF8()).toHexString();
}

juce::MemoryBlock applyKey (const juce::MemoryBlock& bytes, const juce::String& key)
{
    juce::MemoryBlock result (bytes);
    const auto* keyBytes = key.toRawUTF8();
    const auto keyLength = key.getNumBytesAsUTF8();

    if (keyLength == 0)
        return result;

    for (size_t i = 0; i < result.getSize(); ++i)
        result[i] = (char) (result[i] ^ keyBytes[i % keyLength]);

    return result;
}

juce::String readCache (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() <= 0 || file.getSize() > maxLength)
        return {};

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || bytes.isEmpty())
        return {};

    const auto decoded = applyKey (bytes, machineKey());
    const auto* data = static_cast<const char*> (decoded.getData());

    if (! juce::CharPointer_UTF8::isValidString (data, (int) decoded.getSize()))
        return {};

    // A NUL byte would end the text early: the whole file must be the token.
    const auto token = juce::String::fromUTF8 (data, (int) decoded.getSize());
    return token.getNumBytesAsUTF8() == decoded.getSize() && isWellFormed (token) ? token : juce::String();
}

FileWriteResult writeCache (const juce::File& file, const juce::String& token)
{
    if (token.isEmpty())
        return FileWriteResult::written;

    const juce::MemoryBlock bytes (token.toRawUTF8(), token.getNumBytesAsUTF8());
    return replacePrivateFile (file, applyKey (bytes, machineKey()));
}
} // namespace bb::accounttoken
