// The modem key (".tsv") and DevEUI (".dui") list files: what each line gives, and what the
// rewrite writes.
#include <gtest/gtest.h>

#include <ostream>

#include "KeyListFile.h"

// Lets gtest print a KeyListEntry in a failed EXPECT_EQ as its three fields in braces instead of
// as raw bytes.
void PrintTo(const KeyListEntry &e, std::ostream *os)
{
    *os << '{' << e.ModemId.toStdString() << " | " << e.Key.toStdString() << " | " << e.Mark.toStdString() << '}';
}

namespace {

// Sixty-four characters, the width of the key field, with both letter cases, so a match shows the
// key is kept as written.
const QByteArray Key64 = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";

using Entries = std::vector<KeyListEntry>;

// Every caller expects the text to be accepted. A failure is reported here and an empty list is
// returned, so the comparison after the call still runs.
Entries Read(const QByteArray &text, KeyListFormat format = KeyListFormat::ModemKeys)
{
    const auto entries = ReadKeyListText(text, format);
    EXPECT_TRUE(entries.has_value());
    return entries.value_or(Entries{});
}

} // namespace

// As the expectations show, the modem id is the first six characters and one blank or tab after it
// is skipped. The key is the next 64 characters, whatever they hold, and the mark is the rest
// without surrounding blanks. So "fields cut by position" puts "EF\t" and 61 key characters in the
// key, and "AB" gives only an id.
TEST(KeyListFile, ModemKeyLines)
{
    const struct {
        const char *name;
        QByteArray text;
        Entries entries;
    } cases[] = {
        {"tabs and CR LF", "00ABCD\t" + Key64 + "\t12345678\r\n", {{"00ABCD", Key64, "12345678"}}},
        {"blanks between the fields", "00ABCD " + Key64 + "   12345678\n", {{"00ABCD", Key64, "12345678"}}},
        {"no line feed after the last line", "00ABCD\t" + Key64 + "\r\n11ABCD\t" + Key64,
         {{"00ABCD", Key64, ""}, {"11ABCD", Key64, ""}}},
        {"a single line without a line feed", "00ABCD\t" + Key64 + "\tx", {{"00ABCD", Key64, "x"}}},
        {"blank and indented lines skipped", "\r\n\n \t00ABCD\t" + Key64 + "\r\n \r\n\t11ABCD\tK\tm\n\n",
         {{"00ABCD", Key64, ""}, {"11ABCD", "K\tm", ""}}},
        {"trailing blanks, tabs and line ends add nothing", "00ABCD\t" + Key64 + "\tmark \t\r\n \r\n\t \n",
         {{"00ABCD", Key64, "mark"}}},
        {"a mark with blanks inside", "00ABCD\t" + Key64 + "\tзав. 1\r\n", {{"00ABCD", Key64, "зав. 1"}}},
        {"a short line", "AB\r\n", {{"AB", "", ""}}},
        {"fields cut by position", "00ABCDEF\t" + Key64 + "X", {{"00ABCD", "EF\t" + Key64.left(61), Key64.right(3) + "X"}}},
        {"a code page 1251 mark kept byte for byte", "00ABCD\t" + Key64 + "\t\xCF\xF0\xE8\xE1\xEE\xF0\r\n",
         {{"00ABCD", Key64, "\xCF\xF0\xE8\xE1\xEE\xF0"}}},
        {"a UTF-8 byte-order mark skipped", "\xEF\xBB\xBF" "00ABCD\t" + Key64 + "\r\n", {{"00ABCD", Key64, ""}}},
        {"a byte-order mark after blanks skipped too", " \r\n\xEF\xBB\xBF \t00ABCD\t" + Key64, {{"00ABCD", Key64, ""}}},
        {"an empty file", "", {}},
        {"only blank lines", " \r\n\t\r\n", {}},
    };
    for (const auto &c : cases) {
        // SCOPED_TRACE adds the case name to any failure inside the loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.text), c.entries);
    }
}

// A DevEUI line has a 16-character id and no key; the mark after the blanks is cut to its first 64
// bytes.
TEST(KeyListFile, DevEuiLines)
{
    const QByteArray mark70(70, 'm');
    const struct {
        const char *name;
        QByteArray text;
        Entries entries;
    } cases[] = {
        {"DevEUI and mark", "0A1B2C3D40000001\t12345678\n", {{"0A1B2C3D40000001", "", "12345678"}}},
        {"CR LF and blanks", "0A1B2C3D40000001   note\r\n0A1B2C3D40000002\r\n",
         {{"0A1B2C3D40000001", "", "note"}, {"0A1B2C3D40000002", "", ""}}},
        {"a mark over 64 characters keeps 64", "0A1B2C3D40000001\t" + mark70 + "\n",
         {{"0A1B2C3D40000001", "", mark70.left(64)}}},
        {"a UTF-8 mark kept byte for byte", "0A1B2C3D40000001\tзав. №\n", {{"0A1B2C3D40000001", "", "зав. №"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.text, KeyListFormat::DevEuis), c.entries);
    }
}

// A list of exactly KeyListCapacity lines is read whole; one line more makes the whole read fail
// instead of dropping the extra entry.
TEST(KeyListFile, HoldsAtMost2048Entries)
{
    QByteArray text;
    for (int i = 0; i < KeyListCapacity; ++i)
        text += "0011223344556677\t\n";
    EXPECT_EQ(Read(text, KeyListFormat::DevEuis).size(), std::size_t(KeyListCapacity));
    // The extra line has no line feed and no tab, yet it still counts as an entry.
    text += "0011223344556677";
    EXPECT_FALSE(ReadKeyListText(text, KeyListFormat::DevEuis).has_value());
}

// Fields are joined by tabs, and an empty mark still gets its tab. Modem key lines end in CR LF
// and DevEUI lines in LF, and an empty list gives empty text.
TEST(KeyListFile, RewriteLines)
{
    const Entries entries{{"00ABCD", Key64, "12345678"}, {"11ABCD", Key64, ""}};
    EXPECT_EQ(BuildKeyListText(entries, KeyListFormat::ModemKeys),
              "00ABCD\t" + Key64 + "\t12345678\r\n11ABCD\t" + Key64 + "\t\r\n");
    // A DevEUI list read with CR LF is written with LF alone.
    const Entries euis = Read("0A1B2C3D40000001\t\xCF\xF0\r\n0A1B2C3D40000002\r\n", KeyListFormat::DevEuis);
    // A DevEUI line has no key field, so it is id, tab and mark, and the mark's bytes come back
    // unchanged.
    EXPECT_EQ(BuildKeyListText(euis, KeyListFormat::DevEuis), "0A1B2C3D40000001\t\xCF\xF0\n0A1B2C3D40000002\t\n");
    EXPECT_EQ(BuildKeyListText({}, KeyListFormat::ModemKeys), "");
}

// The item text is the id, then " * " and the mark only when the mark is not empty; the key does
// not appear.
TEST(KeyListFile, ItemTexts)
{
    EXPECT_EQ(KeyListItemText({"00ABCD", Key64, "12345678"}), "00ABCD * 12345678");
    EXPECT_EQ(KeyListItemText({"00ABCD", Key64, ""}), "00ABCD");
    // One character per byte: a code page 1251 mark is shown as its bytes.
    EXPECT_EQ(KeyListItemText({"00ABCD", "", "\xCF"}), QStringLiteral("00ABCD * ") + QChar(0xCF));
}
