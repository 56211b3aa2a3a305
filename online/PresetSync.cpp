/*
 * Content hashing and request bodies for the preset sync. presetContentHash removes the
 * bookkeeping attributes from a copy, writes it on one line through writeOneLine and hashes it
 * with SHA-256, so presets that differ only in those attributes hash alike. makePresetUpload sends
 * that same hash in its upload object. buildSyncRequestBody and buildBatchRequestBody build the
 * JSON bodies of a sync pass and a batch upload, and checkServerDeletions refuses deletion batches
 * that are too large.
 */
#include "online/PresetSync.h"

#include "online/ServiceJson.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
juce::XmlElement::TextFormat oneLine()
{
    return juce::XmlElement::TextFormat().singleLine().withoutHeader();
}

/** Whether some element inside this one follows a text node among its siblings. JUCE's one-line
    writer writes such an element as if indented, and so reaches for a line break it does not have
    (a crash) when the element has children or long attributes. */
bool hasElementAfterText (const juce::XmlElement& element)
{
    // Tracks a text node among this element's own children only; each child is checked by
    // recursion, so text inside one child does not affect that child's siblings.
    auto afterText = false;

    for (auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            afterText = true;
            continue;
        }

        if (afterText || hasElementAfterText (*child))
            return true;
    }

    return false;
}

/** The element on one line, as JUCE's writer writes it wherever it can. Where it cannot, the
    element is put together from what JUCE writes of its parts: the start tag (written from a copy
    without children), each child, the end tag. */
void writeOneLine (juce::OutputStream& out, const juce::XmlElement& element)
{
    if (element.isTextElement() || ! hasElementAfterText (element))
    {
        element.writeTo (out, oneLine());
        return;
    }

    // The childless copy is written as an empty element ending in "/>", so dropping two characters
    // and appending ">" turns it into the start tag: <a x="1"/> becomes <a x="1">.
    juce::XmlElement tag (element);
    tag.deleteAllChildElements();
    out << tag.toString (oneLine()).dropLastCharacters (2) << ">";

    for (auto* child : element.getChildIterator())
        writeOneLine (out, *child);

    out << "</" << element.getTagName() << ">";
}
} // namespace

namespace bb
{
bool isPresetUuid (const juce::String& uuid)
{
    // Exactly 32 lower-case hex digits, so a uuid with dashes or capital letters is refused.
    return uuid.length() == 32 && uuid.containsOnly ("0123456789abcdef");
}

juce::String presetContentHash (const juce::XmlElement& document)
{
    juce::XmlElement copy (document);

    // With these removed, a change only to rev, syncedHash, updatedAt, version, pack or uuid
    // leaves the hash unchanged; any other attribute, child or text change alters it.
    for (const auto* bookkeeping : { "uuid", "rev", "syncedHash", "updatedAt", "version", "pack" })
        copy.removeAttribute (bookkeeping);

    juce::MemoryOutputStream out;
    writeOneLine (out, copy);
    const auto text = out.toUTF8();
    return juce::SHA256 (text.toUTF8()).toHexString();
}

juce::String conflictCopyUuid (const juce::String& uuid, juce::int64 rev, const juce::String& hash)
{
    // The new uuid is derived from the uuid, revision and hash, so the same conflict gives the
    // same copy uuid each time it is resolved; juce::Uuid takes the first 16 of the digest's 32
    // bytes.
    const auto digest = juce::SHA256 ((uuid + ":" + juce::String (rev) + ":" + hash).toUTF8()).getRawData();
    return juce::Uuid (static_cast<const juce::uint8*> (digest.getData())).toString();
}

juce::String normalisePackName (const juce::String& pack)
{
    // Empty text and "Factory" in any letter case map to "User": "factory" becomes "User", and
    // "Bass" stays "Bass".
    return pack.isEmpty() || pack.equalsIgnoreCase ("Factory") ? juce::String ("User") : pack;
}

juce::String buildSyncRequestBody (juce::int64 cursor, const std::vector<LocalPresetEntry>& entries,
                                   const juce::Array<juce::var>& deletionLog)
{
    juce::Array<juce::var> presets, tombstones;

    for (const auto& entry : entries)
        presets.add (json::object ({ { "uuid", entry.uuid },
                                     { "rev", entry.rev },
                                     { "hash", entry.hash },
                                     { "dirty", entry.isDirty() },
                                     { "updatedAt", entry.updatedAt } }));

    // Log entries without a uuid are skipped, and an entry's updatedAt goes out as the tombstone's
    // deletedAt.
    for (const auto& deletion : deletionLog)
        if (const auto uuid = json::getString (deletion, "uuid"); uuid.isNotEmpty())
            tombstones.add (json::object ({ { "uuid", uuid }, { "deletedAt", json::getString (deletion, "updatedAt") } }));

    return json::toLine (json::object ({ { "protocol", 2 },
                                         { "cursor", cursor },
                                         { "presets", presets },
                                         { "tombstones", tombstones } }));
}

PresetUpload makePresetUpload (const juce::XmlElement& document, const juce::File& file)
{
    const auto hash = presetContentHash (document);

    // baseRev falls back to 0 for a preset without rev, and name falls back to the file name
    // without its extension.
    return { json::object ({ { "uuid", document.getStringAttribute ("uuid") },
                             { "baseRev", document.getStringAttribute ("rev", "0").getLargeIntValue() },
                             { "name", document.getStringAttribute ("name", file.getFileNameWithoutExtension()) },
                             { "category", document.getStringAttribute ("category", "User") },
                             { "pack", normalisePackName (document.getStringAttribute ("pack", "User")) },
                             { "hash", hash },
                             { "updatedAt", document.getStringAttribute ("updatedAt") },
                             { "data", document.toString() } }),
             hash };
}

juce::String buildBatchRequestBody (const juce::Array<juce::var>& uploads, const juce::StringArray& fetch)
{
    juce::Array<juce::var> fetchArray;

    for (const auto& uuid : fetch)
        fetchArray.add (uuid);

    return json::toLine (json::object ({ { "uploads", uploads }, { "fetch", fetchArray } }));
}

DeletionCheck checkServerDeletions (int localCount, int deleteCount)
{
    // Nothing to delete, or no local presets, passes.
    if (deleteCount <= 0 || localCount <= 0)
        return {};

    // Deleting all local presets is refused outright, even one of one.
    if (deleteCount >= localCount)
        return { false, "the server asked to delete every preset on this machine" };

    // Only batches of more than 10 that also exceed a quarter are refused: 10 of 11 passes, 11 of
    // 44 passes at exactly a quarter, and 11 of 43 is refused.
    if (deleteCount > 10 && (float) deleteCount / (float) localCount > 0.25f)
        return { false, "the server asked to delete " + juce::String (deleteCount) + " of " + juce::String (localCount) + " presets" };

    return {};
}
} // namespace bb
