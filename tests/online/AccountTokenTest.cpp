/*
 * Checks the account token helpers and how a CloudSession relies on them. The helpers in the
 * anonymous namespace build JWT-shaped tokens whose payload sets the exp claim, so each case
 * decides exactly what readExpiryMs sees. The cache tests write through writeCache, read back
 * through readCache, and undo applyKey by hand. The session tests inject a clock through
 * config.now, so the expiry margin and renewal by the scripted sign-in are traced at fixed times.
 */
#include "OnlineTestSupport.h"

#include "online/AccountToken.h"
#include "online/CloudSession.h"

#include <sys/stat.h>

using namespace onlinetest;

namespace
{
// Turns standard Base64 into base64url and drops the padding. For example, the 10-byte payload
// {"exp":12} gives 16 characters ending in "==", so 14 after trimming. An 11-byte payload gives
// 15, and a 12-byte payload gives 16.
juce::String base64Url (const juce::String& text)
{
    return juce::Base64::toBase64 (text.toRawUTF8(), text.getNumBytesAsUTF8())
               .replaceCharacter ('+', '-').replaceCharacter ('/', '_').trimCharactersAtEnd ("=");
}

/** A JWT-shaped token with this payload text. */
juce::String tokenWithPayload (const juce::String& payload)
{
    // The third part is fixed text; the expiry cases vary only the middle part.
    return base64Url ("{\"alg\":\"HS256\"}") + "." + base64Url (payload) + ".c2lnbmF0dXJl";
}

juce::String tokenExpiringAt (juce::int64 seconds)
{
    return tokenWithPayload ("{\"sub\":\"tester\",\"exp\":" + juce::String (seconds) + "}");
}

// Returns the permission bits, such as 0600, or -1 when stat fails, so a missing file never passes
// a mode check.
int fileMode (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
}
} // namespace

TEST (AccountToken, ExpiryFromThePayload)
{
    struct Case { const char* what; juce::String token; juce::int64 expiryMs; };

    // The expected expiry is exp in seconds times 1000. A fraction is dropped (1.9 gives 1000),
    // and negatives stay (-5 gives -5000). Values past the year 9999 limit become 253402300799000.
    // A payload or exp that can't be read as a number gives 0, as does a 400-digit exp.
    const Case cases[] = {
        { "two '=' added (payload part of 14)", tokenWithPayload ("{\"exp\":12}"), 12000 },
        { "one '=' added (payload part of 15)", tokenWithPayload ("{\"exp\":123}"), 123000 },
        { "none added (payload part of 16)",    tokenWithPayload ("{\"exp\":1234}"), 1234000 },
        { "base64url characters",               tokenWithPayload ("{\"exp\":1700000000,\"n\":\"~~~??~>>>\"}"), 1700000000000 },
        { "fractional seconds truncated",       tokenWithPayload ("{\"exp\":1.9}"), 1000 },
        { "a date before 1970",                 tokenWithPayload ("{\"exp\":-5}"), -5000 },
        { "huge exp limited to the year 9999",  tokenWithPayload ("{\"exp\":1e300}"), 253402300799000 },
        { "exp absent",                         tokenWithPayload ("{\"sub\":\"tester\"}"), 0 },
        { "exp not a number",                   tokenWithPayload ("{\"exp\":\"1234\"}"), 0 },
        { "payload not an object",              tokenWithPayload ("[1234]"), 0 },
        { "payload not Base64",                 "abc.!!!!.def", 0 },
        { "payload length 1 mod 4",             "abc.abcde.def", 0 },
        { "one part only",                      "abcdef", 0 },
        { "two parts are enough",               "abc." + base64Url ("{\"exp\":77}"), 77000 },
        // Claims with integers too long for 64 bits, before and after "exp", do not hide it.
        { "a 19-digit claim before exp",        tokenWithPayload ("{\"iat\":1234567890123456789,\"exp\":1700000000}"), 1700000000000 },
        { "a 40-digit claim after exp",         tokenWithPayload ("{\"exp\":1700000000,\"n\":-" + juce::String::repeatedString ("9", 40) + ".5e-3}"), 1700000000000 },
        { "claims nested in arrays",            tokenWithPayload ("{\"ids\":[00000000000000000000012,98765432109876543210],\"exp\":99}"), 99000 },
        { "a 19-digit exp read as a double",    tokenWithPayload ("{\"exp\":1234567890123456789}"), 253402300799000 },
        { "a 400-digit exp is no time",         tokenWithPayload ("{\"exp\":1" + juce::String::repeatedString ("0", 399) + "}"), 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bb::accounttoken::readExpiryMs (c.token), c.expiryMs) << c.what;

    // The base64url row really uses "-" or "_".
    EXPECT_TRUE (cases[3].token.fromFirstOccurrenceOf (".", false, false).containsAnyOf ("-_"));
}

TEST (AccountToken, OnlyTheTokenAlphabetIsAccepted)
{
    EXPECT_TRUE (bb::accounttoken::isWellFormed ("eyJh.bG-ci_OiJ.IUzI1NiJ9"));
    // A token of exactly maxLength characters passes; one more character is refused below.
    EXPECT_TRUE (bb::accounttoken::isWellFormed (juce::String::repeatedString ("a", bb::accounttoken::maxLength)));

    // Refused: empty, a space, a CR/LF pair that would start a new header line, a quote, '/', '='
    // padding and a non-ASCII letter.
    for (const auto* bad : { "", "abc def", "abc\r\nX-Injected: 1", "abc\"", "a/b", "abc=", "tok\xc3\xa9n" })
        EXPECT_FALSE (bb::accounttoken::isWellFormed (juce::String::fromUTF8 (bad))) << bad;

    EXPECT_FALSE (bb::accounttoken::isWellFormed (juce::String::repeatedString ("a", bb::accounttoken::maxLength + 1)));
}

TEST (AccountToken, CacheIsOwnerOnlyObfuscatedAndRefusesGarbage)
{
    const auto file = makeFolder ("cache").getChildFile ("cloud_token.dat");
    const auto token = tokenExpiringAt (4102444800);

    ASSERT_EQ (bb::accounttoken::writeCache (file, token), bb::FileWriteResult::written);
    // Written for its owner only.
    EXPECT_EQ (fileMode (file), 0600);
    EXPECT_EQ (bb::accounttoken::readCache (file), token);

    // Byte i is the token's byte i XOR the key's byte i mod 64: not the token in the clear.
    juce::MemoryBlock stored;
    ASSERT_TRUE (file.loadFileAsData (stored));
    EXPECT_EQ (stored.getSize(), token.getNumBytesAsUTF8());
    // The token's first part begins with "eyJ", the base64url of its opening {", so its absence
    // shows the file does not hold the token as plain text.
    EXPECT_EQ (stored.toString().indexOf ("eyJ"), -1);
    // XOR with the same key undoes itself, so applying the machine key again gives the token back.
    EXPECT_EQ (bb::accounttoken::applyKey (stored, bb::accounttoken::machineKey()).toString(), token);

    // A cache written with another machine's key, random bytes, or a token cut by a NUL byte.
    const auto writeRaw = [&file] (const juce::MemoryBlock& bytes) { file.replaceWithData (bytes.getData(), bytes.getSize()); };
    const juce::MemoryBlock tokenBytes (token.toRawUTF8(), token.getNumBytesAsUTF8());

    // Bytes keyed with a different 64-character key make readCache return an empty string rather
    // than what they decode to.
    writeRaw (bb::accounttoken::applyKey (tokenBytes, juce::String::repeatedString ("0f", 32)));
    EXPECT_EQ (bb::accounttoken::readCache (file), "");

    juce::MemoryBlock noise (300);
    juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());
    writeRaw (noise);
    EXPECT_EQ (bb::accounttoken::readCache (file), "");

    // A NUL inside the decoded bytes makes readCache refuse the whole cache, not return the "abc"
    // before it.
    const juce::MemoryBlock withNul ("abc\0def", 7);
    writeRaw (bb::accounttoken::applyKey (withNul, bb::accounttoken::machineKey()));
    EXPECT_EQ (bb::accounttoken::readCache (file), "");
}

TEST (AccountToken, ExpiryMarginAndRenewal)
{
    MessageQueue queue;
    juce::int64 nowMs = 1800000000000;
    const auto fresh = tokenExpiringAt (nowMs / 1000 + 3600);
    // Every renewal returns fresh, which is valid for an hour past nowMs; renewals counts the
    // calls.
    auto signIn = std::make_shared<ScriptedSignIn> (juce::String(), [&] { return fresh; });

    auto config = makeConfig ("http://127.0.0.1:1", signIn, queue);
    config.now = [&nowMs] { return nowMs; };
    auto session = std::make_shared<CloudSession> (config);

    struct Case { const char* what; juce::String token; bool expired; };
    // The margin is 60 s, so a token 30 s from expiry counts as expired and one 120 s away does
    // not. An unreadable expiry (the payload length is 1 mod 4, giving 0) leaves the token valid.
    const Case cases[] = {
        { "no token",                          {},                                       true  },
        { "30 s ahead, inside the 60 s margin", tokenExpiringAt (nowMs / 1000 + 30),    true  },
        { "already past",                      tokenExpiringAt (nowMs / 1000 - 10),      true  },
        { "two minutes ahead",                 tokenExpiringAt (nowMs / 1000 + 120),     false },
        { "expiry unreadable: valid until refused", "abc.a.def",                       false },
        { "outside the alphabet: refused",     "abc def",                                 true  },
    };

    for (const auto& c : cases)
    {
        session->setToken (c.token);
        EXPECT_EQ (session->isTokenExpired(), c.expired) << c.what;
    }

    // ensureToken renews an expired token once, takes the new one and caches it.
    session->setToken (tokenExpiringAt (nowMs / 1000 + 30));
    // The new expiry is (1800000000 + 3600) × 1000 = 1800003600000 ms, and the cache file now
    // holds fresh.
    EXPECT_TRUE (session->ensureToken());
    EXPECT_EQ (signIn->renewals.load(), 1);
    EXPECT_EQ (session->getTokenExpiryMs(), (nowMs / 1000 + 3600) * 1000);
    EXPECT_EQ (bb::accounttoken::readCache (session->getTokenCacheFile()), fresh);

    // A valid token is not renewed.
    EXPECT_TRUE (session->ensureToken());
    EXPECT_EQ (signIn->renewals.load(), 1);
}

TEST (AccountToken, AFailedCacheWriteIsLoggedWithThePathAndTheTokenStays)
{
    MessageQueue queue;
    auto config = makeConfig ("http://127.0.0.1:1", std::make_shared<ScriptedSignIn>(), queue);

    // The files folder is a file: nothing can be written below it.
    config.appDataFolder = makeFolder ("blocked").getChildFile ("not-a-folder");
    // Writing text there makes the path a regular file, so the cache file cannot be created
    // beneath it.
    config.appDataFolder.replaceWithText ("x");

    CloudSession session (config);
    const auto token = tokenExpiringAt (4102444800);
    session.setToken (token);

    const LogWatch log;
    session.saveTokenCache();

    // The failure is logged once with the cache path, the token stays in the session, and the
    // token's text never reaches the log.
    EXPECT_EQ (log.count ("CloudPresetManager: failed to save token cache to " + session.getTokenCacheFile().getFullPathName()), 1);
    EXPECT_TRUE (session.hasToken());
    EXPECT_EQ (log.count (token), 0);
}
