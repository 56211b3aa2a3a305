// What identifies a preset's content, conflict-copy uuids, the deletion guard and the request
// bodies of a pass: no network, no files.

#include "SyncTestSupport.h"

#include <juce_cryptography/juce_cryptography.h>

using namespace synctest;

TEST (PresetSync, ContentHashIgnoresOnlyTheSyncBookkeepingAndThePack)
{
    // The hash is SHA-256 of the document on one line without its header: every machine and the
    // service must compute the very same text.
    const auto parsed = parsePresetXml ("<TessorixState name=\"A\" category=\"Pad\" uuid=\"0123456789abcdef0123456789abcdef\""
                                        " rev=\"4\" syncedHash=\"x\" updatedAt=\"2024-05-03T10:00:00Z\" version=\"3\" pack=\"Mine\">"
                                        "<PARAM id=\"VOLUME\" value=\"1\"/></TessorixState>");
    ASSERT_NE (parsed, nullptr);
    // The exact digest is pinned because other machines and the service must produce the very same
    // value for the same document.
    const auto base = bb::presetContentHash (*parsed);
    EXPECT_EQ (base, "8d50d8372e124d2aa7c661a992c4212056f78f8a68c56eddfd81e59a546d098b");

    // Each row sets one root attribute and says whether the hash must change. uuid, rev,
    // syncedHash, updatedAt, version and pack must leave it unchanged. name and category must
    // change it, and so must author, which the base document lacks.
    const struct { const char* attribute; const char* value; bool counts; } changes[] = {
        { "uuid", "fedcba9876543210fedcba9876543210", false },
        { "rev", "99", false },
        { "syncedHash", "", false },
        { "updatedAt", "2030-01-01T00:00:00Z", false },
        { "version", "17", false },
        { "pack", "Factory", false },
        { "name", "B", true },
        { "category", "Bass", true },
        { "author", "someone", true },
    };

    for (const auto& change : changes)
    {
        // Each row starts from a fresh copy of the original, so no row inherits another row's
        // edit.
        juce::XmlElement changed (*parsed);
        changed.setAttribute (change.attribute, change.value);
        EXPECT_EQ (bb::presetContentHash (changed) != base, change.counts) << change.attribute;
    }

    // PARAM children are part of the content: moving VOLUME from 1 to 0.5 must change the hash.
    juce::XmlElement louder (*parsed);
    louder.getChildByName ("PARAM")->setAttribute ("value", 0.5);
    EXPECT_NE (bb::presetContentHash (louder), base);
}

TEST (PresetSync, ContentHashOfTextBetweenElementsIsTheHashOfTheDocumentOnOneLine)
{
    // Hashes the UTF-8 bytes of a string and returns hex text, the form presetContentHash returns.
    const auto sha = [] (const juce::String& text) { return juce::SHA256 (text.toUTF8()).toHexString(); };
    // Used in both lists. It follows text in the first list and precedes text in the second, and
    // that order decides which list it belongs to.
    const auto longAttributes = juce::String (R"(<P a="0123456789012345678901234567890123456789" b="0123456789012345678901234567890123456789"/>)");

    // JUCE's one-line writer crashes on text before an element that has children or long
    // attributes: such a document gets the hash of the text it should have written.
    const juce::String faulty[] = {
        R"(<TessorixState>t<PARAM id="VOLUME" value="0.5"><Q/></PARAM></TessorixState>)",
        R"(<TessorixState name="A &amp; B">x &lt; y<PARAM id="VOLUME" value="1">a<Q><R/>b<S c="&quot;"><T/></S></Q></PARAM>z</TessorixState>)",
        "<TessorixState>t" + longAttributes + "</TessorixState>",
    };

    // Each input is already on one line with no header, so the expected hash is simply that of the
    // input text.
    for (const auto& text : faulty)
    {
        const auto document = parsePresetXml (text);
        ASSERT_NE (document, nullptr) << text;
        EXPECT_EQ (bb::presetContentHash (*document), sha (text)) << text;
    }

    // Every document the writer does write keeps the hash it had: the one of JUCE's own text.
    const juce::String written[] = {
        R"(<TessorixState name="A" category="Pad"><PARAM id="VOLUME" value="1"/><PARAM id="DRIVE" value="0.25"/></TessorixState>)",
        R"(<TessorixState>t<P/>u<P>v</P></TessorixState>)",
        R"(<TessorixState>t<P>u<Q/>v</P>w</TessorixState>)",
        "<TessorixState>" + longAttributes + "t</TessorixState>",
    };

    // Two checks: the hash equals that of JUCE's single-line, headerless output, and also that of
    // the input, which shows JUCE writes these inputs back byte for byte.
    for (const auto& text : written)
    {
        const auto document = parsePresetXml (text);
        ASSERT_NE (document, nullptr) << text;
        EXPECT_EQ (bb::presetContentHash (*document), sha (document->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())))
            << text;
        EXPECT_EQ (bb::presetContentHash (*document), sha (text)) << text;
    }
}

TEST (PresetSync, ConflictCopyUuidDependsOnTheLocalVersionOnly)
{
    // "ab" repeated 32 times gives 64 characters, the length of a SHA-256 hex digest.
    const juce::String uuid = "0123456789abcdef0123456789abcdef", hash = juce::String::repeatedString ("ab", 32);

    // The result is pinned to a fixed value and must itself pass isPresetUuid. With uuid and hash
    // held fixed, it must change when the revision goes from 3 to 4.
    EXPECT_EQ (bb::conflictCopyUuid (uuid, 3, hash), "d45cbaaa6f60db97581ed3b145867d68");
    EXPECT_TRUE (bb::isPresetUuid (bb::conflictCopyUuid (uuid, 3, hash)));
    EXPECT_NE (bb::conflictCopyUuid (uuid, 4, hash), bb::conflictCopyUuid (uuid, 3, hash));
}

TEST (PresetSync, OnlyLowerCaseHexUuidsNameAPreset)
{
    EXPECT_TRUE (bb::isPresetUuid ("0123456789abcdef0123456789abcdef"));

    // Rejected: empty, path-like, upper-case, a non-hex 'g', 31 and 33 characters, the dashed
    // form, and '/' in place of one character.
    for (const auto* bad : { "", "../x", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcdeg",
                             "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                             "01234567-89ab-cdef-0123-456789abcdef", "0123456789abcdef/123456789abcdef" })
        EXPECT_FALSE (bb::isPresetUuid (bad)) << bad;
}

TEST (PresetSync, PackNamesSentToTheService)
{
    // Empty and any letter case of "Factory" are sent as "User". Other names, including "Factory2"
    // where Factory is only a prefix, go unchanged.
    const std::pair<const char*, const char*> cases[] = {
        { "", "User" }, { "Factory", "User" }, { "FACTORY", "User" }, { "factory", "User" },
        { "User", "User" }, { "Deep Bass Pack", "Deep Bass Pack" }, { "Factory2", "Factory2" },
    };

    for (const auto& [pack, sent] : cases)
        EXPECT_EQ (bb::normalisePackName (pack), sent) << pack;
}

TEST (PresetSync, DeletionGuard)
{
    // The rows trace the guard. Zero deletions, or zero local presets, is allowed. Deleting as
    // many as exist or more is refused. Otherwise up to 10 deletions pass, or any count up to a
    // quarter of the local ones: 11 of 44 passes, while 11 of 43 is refused with both counts in
    // the reason.
    const struct { int local, deleted; bool allowed; const char* reason; } cases[] = {
        { 0, 7, true, "" },
        { 5, 5, false, "the server asked to delete every preset on this machine" },
        { 3, 4, false, "the server asked to delete every preset on this machine" },
        { 20, 10, true, "" },                                   // not more than 10
        { 44, 11, true, "" },                                   // exactly a quarter
        { 43, 11, false, "the server asked to delete 11 of 43 presets" },
        { 200, 40, true, "" },
        { 10, 3, true, "" },
        { 10, 0, true, "" },
    };

    for (const auto& c : cases)
    {
        const auto check = bb::checkServerDeletions (c.local, c.deleted);
        EXPECT_EQ (check.allowed, c.allowed) << c.local << "/" << c.deleted;
        EXPECT_EQ (check.reason, juce::String (c.reason)) << c.local << "/" << c.deleted;
    }
}

TEST (PresetSync, PlanAndUploadBodies)
{
    // hash equals syncedHash, so this entry is sent with dirty false and keeps its rev and
    // updatedAt.
    LocalPresetEntry clean;
    clean.uuid = "0123456789abcdef0123456789abcdef";
    clean.rev = 3;
    clean.hash = clean.syncedHash = "h1";
    clean.updatedAt = "2024-05-03T10:00:00.000+02:00";

    // With no syncedHash, rev or updatedAt set, this entry goes out dirty with rev 0 and an empty
    // updatedAt.
    LocalPresetEntry unsynced;
    unsynced.uuid = "fedcba9876543210fedcba9876543210";
    unsynced.hash = "h2";

    // Each log entry becomes a tombstone with updatedAt sent as deletedAt. The empty-uuid entry is
    // dropped, and the entry without updatedAt is sent with an empty deletedAt.
    juce::Array<juce::var> deletionLog {
        bb::json::object ({ { "uuid", "00000000000000000000000000000001" }, { "updatedAt", "2024-05-04T09:00:00Z" } }),
        bb::json::object ({ { "uuid", "" }, { "updatedAt", "2024-05-04T09:00:00Z" } }),     // no uuid: not sent
        bb::json::object ({ { "uuid", "00000000000000000000000000000002" } }),
    };

    // The cursor is 2^53+1, and the expected text keeps all its digits. Presets keep their input
    // order, and each object's keys come in a fixed order.
    EXPECT_EQ (bb::buildSyncRequestBody (9007199254740993LL, { clean, unsynced }, deletionLog),
               "{\"protocol\":2,\"cursor\":9007199254740993,\"presets\":["
               "{\"uuid\":\"0123456789abcdef0123456789abcdef\",\"rev\":3,\"hash\":\"h1\",\"dirty\":false,\"updatedAt\":\"2024-05-03T10:00:00.000+02:00\"},"
               "{\"uuid\":\"fedcba9876543210fedcba9876543210\",\"rev\":0,\"hash\":\"h2\",\"dirty\":true,\"updatedAt\":\"\"}],"
               "\"tombstones\":[{\"uuid\":\"00000000000000000000000000000001\",\"deletedAt\":\"2024-05-04T09:00:00Z\"},"
               "{\"uuid\":\"00000000000000000000000000000002\",\"deletedAt\":\"\"}]}");

    // An upload: the file name stands in for a missing name, "Factory" goes as "User", and the
    // hash sent is the hash of the data sent.
    auto document = makePreset ({});
    document->removeAttribute ("name");
    document->setAttribute ("pack", "Factory");
    document->setAttribute ("uuid", clean.uuid);
    document->setAttribute ("rev", 5);

    // "Warm Pad.prst" supplies the missing name without its extension, and the rev attribute of 5
    // is sent as baseRev.
    const auto upload = bb::makePresetUpload (*document, juce::File ("/presets/Warm Pad.prst"));
    const auto body = bb::buildBatchRequestBody ({ upload.object }, {});

    // The data sent starts with an XML header, while the hashed text has none, so the header
    // cannot affect the hash.
    EXPECT_TRUE (body.startsWith ("{\"uploads\":[{\"uuid\":\"0123456789abcdef0123456789abcdef\",\"baseRev\":5,\"name\":\"Warm Pad\","
                                  "\"category\":\"Pad\",\"pack\":\"User\",\"hash\":\"" + upload.hash + "\",\"updatedAt\":\"\",\"data\":\"<?xml "))
        << body;
    EXPECT_TRUE (body.endsWith ("}],\"fetch\":[]}")) << body;

    // Reading the body back with parseAnswer also shows the data string survives JSON escaping
    // intact.
    const auto sent = bb::json::parseAnswer (body)["uploads"][0];
    const auto sentDocument = parsePresetXml (sent["data"].toString());
    ASSERT_NE (sentDocument, nullptr);
    EXPECT_EQ (sent["hash"].toString(), bb::presetContentHash (*sentDocument));

    // A fetch-only batch still writes an empty uploads array before the fetch list.
    EXPECT_EQ (bb::buildBatchRequestBody ({}, { clean.uuid }), "{\"uploads\":[],\"fetch\":[\"0123456789abcdef0123456789abcdef\"]}");
}
