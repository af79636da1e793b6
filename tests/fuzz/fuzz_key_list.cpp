// Any list file, in either format (the first byte chooses): at most 2048 entries, each field
// trimmed, on one line and within its width; the rewrite of the entries shaped as the rewrite
// writes them (the identifier at full width, the key at full width or no mark after it) reads
// back to the same entries, and writing those again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "KeyListFile.h"

namespace {

bool Trimmed(const QByteArray &field)
{
    return !field.contains('\n') &&
           (field.isEmpty() || (quint8(field.front()) > 32 && quint8(field.back()) > 32));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const KeyListFormat format = data[0] & 1 ? KeyListFormat::DevEuis : KeyListFormat::ModemKeys;
    const qsizetype idWidth = format == KeyListFormat::ModemKeys ? 6 : 16;
    const QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const auto read = ReadKeyListText(text, format);
    if (!read)
        return 0;
    FUZZ_CHECK(read->size() <= std::size_t(KeyListCapacity), "too many entries from " + Escaped(text));

    std::vector<KeyListEntry> shaped;
    for (const KeyListEntry &e : *read) {
        FUZZ_CHECK(Trimmed(e.ModemId) && Trimmed(e.Key) && Trimmed(e.Mark), "untrimmed field from " + Escaped(text));
        FUZZ_CHECK(!e.ModemId.isEmpty() && e.ModemId.size() <= idWidth, "identifier " + Escaped(e.ModemId));
        FUZZ_CHECK(e.Key.size() <= 64, "key " + Escaped(e.Key));
        if (format == KeyListFormat::DevEuis)
            FUZZ_CHECK(e.Key.isEmpty() && e.Mark.size() <= 64, "DevEUI entry from " + Escaped(text));
        const bool fullKey = format == KeyListFormat::DevEuis || e.Key.size() == 64 || e.Mark.isEmpty();
        // Written first, an identifier opening with a byte-order mark would lose it on reading.
        if (e.ModemId.size() == idWidth && fullKey && !e.ModemId.startsWith("\xEF\xBB\xBF"))
            shaped.push_back(e);
    }

    const QByteArray written = BuildKeyListText(shaped, format);
    const auto reread = ReadKeyListText(written, format);
    FUZZ_CHECK(reread && *reread == shaped, "written " + Escaped(written) + " reads back differently");
    FUZZ_CHECK(BuildKeyListText(*reread, format) == written, "second write differs: " + Escaped(written));
    return 0;
}
