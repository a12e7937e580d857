// campaign.ini as makers write it: what a campaign says of itself, its
// texts per language, and what makes it unusable.
#include <gtest/gtest.h>

#include <string>

#include "formats/campaign_ini.h"

namespace {

using formats::CampaignIni;
using formats::CampaignIniFault;

// Passing text.size() instead of relying on a terminator lets a zero byte inside the input reach
// the parser. The binary case below starts with one.
bool Parse(const std::string& text, CampaignIni& out, CampaignIniFault& fault, std::string& detail) {
    return formats::ParseCampaignIni(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out, fault, detail);
}

TEST(CampaignIni, ACampaignSaysWhatItIsInEveryLanguage) {
    // Beyond plain fields, the text mixes a byte-order mark, a comment line, blanks around an
    // equals sign, a quoted author, CRLF and bare LF line ends, and one section name in two
    // spellings.
    const std::string text =
        "\xEF\xBB\xBF; made in an editor that writes a byte-order mark\r\n"
        "[Campaign]\r\nId = Castle-Keep\r\nVersion=1.2\r\nAuthor=\"Ann Example\"\r\n"
        "Name=Castle Keep\r\nDescription=Five levels in an old keep\r\nHint=Take the shield first\r\n"
        "[DEUTSCH]\r\nName=Die alte Burg\r\nDescription=F\xC3\xBCnf Stufen\r\n"
        "[RUSSKIY]\nName=\xD0\x97\xD0\xB0\xD0\xBC\xD0\xBE\xD0\xBA\n"
        "[deutsch]\r\nName=never read: the first of two equal sections counts\r\n";
    CampaignIni ini;
    CampaignIniFault fault;
    std::string detail;
    ASSERT_TRUE(Parse(text, ini, fault, detail)) << formats::CampaignIniFaultText(fault);
    EXPECT_EQ(ini.id, "castle-keep");  // folded to lower case
    EXPECT_EQ(ini.version, "1.2");
    EXPECT_EQ(ini.author, "Ann Example");
    // Three language sections go in and two come out, because [DEUTSCH] and [deutsch] are equal
    // without regard to case and the later one is dropped whole.
    ASSERT_EQ(ini.languages.size(), 2u);
    struct Case {
        const char* language;
        const char* name;
        const char* description;
        // Fallback works field by field, not section by section. RUSSKIY has its own name but
        // takes the common description, FRANCAIS has no section and takes all three texts from
        // [Campaign], and no section sets a hint, so the common one shows everywhere.
        const char* hint;
    } cases[] = {
        {"DEUTSCH", "Die alte Burg", "F\xC3\xBCnf Stufen", "Take the shield first"},
        {"deutsch", "Die alte Burg", "F\xC3\xBCnf Stufen", "Take the shield first"},
        {"RUSSKIY", "\xD0\x97\xD0\xB0\xD0\xBC\xD0\xBE\xD0\xBA", "Five levels in an old keep", "Take the shield first"},
        {"FRANCAIS", "Castle Keep", "Five levels in an old keep", "Take the shield first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(formats::CampaignName(ini, c.language), c.name);
        EXPECT_EQ(formats::CampaignDescription(ini, c.language), c.description);
        EXPECT_EQ(formats::CampaignHint(ini, c.language), c.hint);
    }
}

TEST(CampaignIni, WithoutACommonNameEnglishThenTheFirstLanguageServes) {
    CampaignIni ini;
    CampaignIniFault fault;
    std::string detail;
    // POLSKI stands before ENGLISH on purpose: "Castle" for ITALIANO can then only come from the
    // preference for English, not from file order.
    ASSERT_TRUE(Parse("[Campaign]\nId=x1\n[POLSKI]\nName=Zamek\n[ENGLISH]\nName=Castle\n", ini, fault, detail));
    EXPECT_EQ(formats::CampaignName(ini, "ITALIANO"), "Castle");
    EXPECT_EQ(formats::CampaignName(ini, "POLSKI"), "Zamek");
    // The same ini is filled a second time. If the parser left the earlier languages in place,
    // ENGLISH would still be found and the next check would get "Castle".
    ASSERT_TRUE(Parse("[Campaign]\nId=x1\n[POLSKI]\nName=Zamek\n", ini, fault, detail));
    EXPECT_EQ(formats::CampaignName(ini, "ITALIANO"), "Zamek");
    // A description found nowhere is just empty. Only a missing name makes the campaign unusable.
    EXPECT_EQ(formats::CampaignDescription(ini, "ITALIANO"), "");
}

TEST(CampaignIni, WhatMakesACampaignUnusable) {
    struct Case {
        const char* what;
        // A std::string with an explicit length is needed for the binary row: as a plain C string
        // it would end at its first byte and repeat the empty-file row.
        std::string text;
        CampaignIniFault fault;
        // Looked for as a part of the reported detail, so "aaaa" matches however much of the
        // 41-letter id is quoted. An empty string is found in any text, so those rows leave the
        // detail unchecked.
        const char* detail;
    } cases[] = {
        {"no [Campaign]", "[Castle]\nId=a\nName=A\n", CampaignIniFault::NoSection, ""},
        {"an empty file", "", CampaignIniFault::NoSection, ""},
        {"binary bytes", std::string("\x00\x01\x02[\xff", 5), CampaignIniFault::NoSection, ""},
        {"no id", "[Campaign]\nName=A\n", CampaignIniFault::NoId, ""},
        {"an empty id", "[Campaign]\nId=\nName=A\n", CampaignIniFault::NoId, ""},
        {"an id with ..", "[Campaign]\nId=../scores\nName=A\n", CampaignIniFault::BadId, "../scores"},
        {"an id with a folder", "[Campaign]\nId=a/b\nName=A\n", CampaignIniFault::BadId, "a/b"},
        {"an id starting with a dot", "[Campaign]\nId=.hidden\nName=A\n", CampaignIniFault::BadId, ".hidden"},
        {"an id with a blank", "[Campaign]\nId=my castle\nName=A\n", CampaignIniFault::BadId, "my castle"},
        {"an id too long", "[Campaign]\nId=" + std::string(41, 'a') + "\nName=A\n", CampaignIniFault::BadId, "aaaa"},
        {"no name anywhere", "[Campaign]\nId=a\n[DEUTSCH]\nDescription=nur das\n", CampaignIniFault::NoName, ""},
        {"too large", "[Campaign]\nId=a\nName=A\n" + std::string(formats::kMaxCampaignIniBytes, ';'),
         CampaignIniFault::TooLarge, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CampaignIni ini;
        // No row expects None, so a parse that fails without setting the fault is caught below.
        CampaignIniFault fault = CampaignIniFault::None;
        std::string detail;
        EXPECT_FALSE(Parse(c.text, ini, fault, detail));
        EXPECT_EQ(fault, c.fault) << formats::CampaignIniFaultText(fault);
        EXPECT_NE(detail.find(c.detail), std::string::npos) << detail;
        EXPECT_STRNE(formats::CampaignIniFaultText(fault), "");
    }
}

TEST(CampaignIni, TextsAreUtf8CutAtALetterAndFreeOfControlCharacters) {
    CampaignIni ini;
    CampaignIniFault fault;
    std::string detail;
    // Windows-1252 as an older editor writes it: read as such
    ASSERT_TRUE(Parse("[Campaign]\nId=a\nName=Caf\xE9 \x80 \x81\n", ini, fault, detail));
    // E9 followed by a blank is not valid UTF-8, so the bytes are converted one by one: E9 becomes
    // C3 A9, 80 is the euro sign and becomes E2 82 AC, and 81 has no character in Windows-1252 and
    // becomes a question mark.
    EXPECT_EQ(formats::CampaignName(ini, "ENGLISH"), "Caf\xC3\xA9 \xE2\x82\xAC ?");
    // a long name is cut before a letter that would not fit whole; tabs become blanks
    std::string longName;
    for (int i = 0; i < 60; ++i) longName += "\xC3\xA9";  // 120 bytes of é
    ASSERT_TRUE(Parse("[Campaign]\nId=a\nName=" + longName + "\nAuthor=a\tb\n", ini, fault, detail));
    const std::string name = formats::CampaignName(ini, "ENGLISH");
    // Each letter takes two bytes, so hitting the limit exactly also relies on the limit being an
    // even number.
    EXPECT_EQ(name.size(), formats::kMaxCampaignNameBytes);
    EXPECT_EQ(name.substr(0, 4), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(ini.author, "a b");
    // two section names that are one as kept (cut to 40 bytes of UTF-8): the
    // first counts, and the campaign written again reads back the same
    const std::string e20(20, '\xE9');
    // Each E9 byte grows to two in UTF-8, so the twenty fill all 40 bytes and the X and Y that
    // tell the sections apart are cut off.
    ASSERT_TRUE(Parse("[Campaign]\nId=a\nName=A\n[" + e20 + "X]\nName=One\n[" + e20 + "Y]\nName=Two\n", ini, fault,
                      detail));
    ASSERT_EQ(ini.languages.size(), 1u);
    EXPECT_EQ(ini.languages[0].name, "One");
    CampaignIni again;
    const std::string text = formats::CampaignIniText(ini);
    ASSERT_TRUE(Parse(text, again, fault, detail));
    EXPECT_EQ(formats::CampaignIniText(again), text);
    // overlong forms and surrogates are no UTF-8: the bytes are read as Windows-1252
    EXPECT_EQ(formats::CampaignUtf8("\xC0\xAF"), "\xC3\x80\xC2\xAF");
    // ED A0 80 would encode the surrogate D800. Read singly, ED gives C3 AD, A0 gives C2 A0 and 80
    // gives E2 82 AC.
    EXPECT_EQ(formats::CampaignUtf8("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xE2\x82\xAC");
}

// What a campaign made in the game is saved as reads back as it was.
TEST(CampaignIni, ItsTextReadsBackAsItWas) {
    CampaignIni ini;
    ini.id = "my-castle";
    ini.version = "2";
    ini.author = "Ann";
    // The first member is the language, empty for the common texts; name, description and hint
    // follow. The semicolon checks that one inside a value does not start a comment.
    ini.common = {"", "Castle Keep", "Five levels; one keep", "Take the shield"};
    ini.languages.push_back({"DEUTSCH", "Die alte Burg", "F\xC3\xBCnf Stufen", ""});
    ini.languages.push_back({"RUSSKIY", "\xD0\x97\xD0\xB0\xD0\xBC\xD0\xBE\xD0\xBA", "", "\"quoted\""});
    const std::string text = formats::CampaignIniText(ini);
    CampaignIni back;
    CampaignIniFault fault;
    std::string detail;
    ASSERT_TRUE(Parse(text, back, fault, detail)) << formats::CampaignIniFaultText(fault) << "\n" << text;
    EXPECT_EQ(back.id, ini.id);
    EXPECT_EQ(back.version, "2");
    EXPECT_EQ(back.author, "Ann");
    EXPECT_EQ(back.common.description, "Five levels; one keep");
    ASSERT_EQ(back.languages.size(), 2u);
    EXPECT_EQ(back.languages[0].name, "Die alte Burg");
    EXPECT_EQ(back.languages[1].name, ini.languages[1].name);
    // a value the reader would unquote keeps its letters but not the pair
    EXPECT_EQ(back.languages[1].hint, "quoted\"");
    // saved again, the same text: stable after the first save
    const std::string again = formats::CampaignIniText(back);
    CampaignIni third;
    ASSERT_TRUE(Parse(again, third, fault, detail));
    // The comparison starts from what was read back, not from the original ini, because the first
    // save may change a quoted value. From then on, saving and reading must change nothing.
    EXPECT_EQ(formats::CampaignIniText(third), again);
}

TEST(CampaignIni, IdsACampaignCanHave) {
    // Digits may come first, while a dot, hyphen or underscore is accepted only after the first
    // character.
    for (const char* good : {"a", "castle-keep", "v2.1_final", "9lives"}) EXPECT_TRUE(formats::ValidCampaignId(good)) << good;
    // Capital "A" is refused here although the parser accepts "Castle-Keep": the parser folds an
    // id to lower case, this check does not.
    for (const char* bad : {"", "-a", "_a", ".a", "A", "a b", "a/b", "a\\b", "a:b", "caf\xC3\xA9"})
        EXPECT_FALSE(formats::ValidCampaignId(bad)) << bad;
}

}  // namespace
