// campaign.ini on bytes.
#include "formats/campaign_ini.h"

#include "formats/ascii.h"
#include "formats/code_pages.h"
#include "formats/ini.h"

namespace formats {

namespace {

// Turns the bytes of a campaign description into a CampaignIni and back into text, and picks texts
// by language. ParseCampaignIni indexes the INI text, settles the section and the id, then takes
// the other values through Value, which converts to UTF-8 and cuts to a byte limit, and keeps
// language sections that give a text. Name, description and hint lookups share Pick, which the
// parser also uses to decide whether there is a name at all. CampaignIniText writes the struct out
// again, passing values through Line. Nothing is shared between calls but the struct itself.
bool ValidUtf8(const std::string& s) {
    uint32_t u = 0;
    // No step in the loop header: NextCodePoint moves i itself, and leaves it in place on a broken
    // sequence, so failure has to return at once or the loop would never end.
    for (size_t i = 0; i < s.size();)
        if (!cp::NextCodePoint(s.data(), s.size(), i, u)) return false;
    return true;
}

// At most `limit` bytes, cut before a letter that would not fit whole;
// control characters become blanks.
std::string Fitted(const std::string& utf8, size_t limit) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        size_t next = i;
        uint32_t u = 0;
        if (!cp::NextCodePoint(utf8.data(), utf8.size(), next, u)) next = i + 1;  // not reached: valid by now
        const size_t n = next - i;
        // Stops rather than skips, so no later, shorter letter follows a gap: with a limit of 80
        // and 79 bytes held, a two-byte "ü" would make 81 and ends the text.
        if (out.size() + n > limit) break;
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (n == 1 && (c < 0x20 || c == 0x7F)) out += ' ';
        else out.append(utf8, i, n);
        i += n;
    }
    return out;
}

// A missing key and an empty value both come back as "". Conversion comes before the cut because
// the limits count UTF-8 bytes: 60 bytes of "ü" in Windows-1252 grow to 120.
std::string Value(const ini::Index& index, const std::string& section, const char* key, size_t limit) {
    std::string v;
    if (!index.GetValue(section, key, v)) return std::string();
    return Fitted(CampaignUtf8(v), limit);
}

CampaignTexts TextsOf(const ini::Index& index, const std::string& section) {
    CampaignTexts t;
    t.name = Value(index, section, "Name", kMaxCampaignNameBytes);
    t.description = Value(index, section, "Description", kMaxCampaignTextBytes);
    t.hint = Value(index, section, "Hint", kMaxCampaignTextBytes);
    return t;
}

// The pointer leads into ini.languages and holds as long as that vector is unchanged; null when no
// section has the name. The common texts are not searched.
const CampaignTexts* Section(const CampaignIni& ini, const std::string& language) {
    for (const CampaignTexts& t : ini.languages)
        if (SameNoCase(t.language, language)) return &t;
    return nullptr;
}

// Falls back field by field, not section by section: a [DEUTSCH] with a name but no hint shows its
// own name beside the common hint. An empty field counts as not given.
std::string Pick(const CampaignIni& ini, const std::string& language, std::string CampaignTexts::*field) {
    if (const CampaignTexts* own = Section(ini, language))
        if (!(own->*field).empty()) return own->*field;
    if (!(ini.common.*field).empty()) return ini.common.*field;
    if (const CampaignTexts* english = Section(ini, "ENGLISH"))
        if (!(english->*field).empty()) return english->*field;
    for (const CampaignTexts& t : ini.languages)
        if (!(t.*field).empty()) return t.*field;
    return std::string();
}

}  // namespace

const char* CampaignIniFaultText(CampaignIniFault fault) {
    switch (fault) {
    case CampaignIniFault::None: return "";
    case CampaignIniFault::TooLarge: return "campaign.ini is too large";
    case CampaignIniFault::NoSection: return "campaign.ini has no [Campaign] section";
    case CampaignIniFault::NoId: return "campaign.ini gives no Id";
    case CampaignIniFault::BadId: return "campaign.ini's Id is not one a campaign can have";
    case CampaignIniFault::NoName: return "campaign.ini gives the campaign no name";
    }
    // Reached for a value outside the enumeration.
    return "";
}

std::string CampaignUtf8(const std::string& bytes) {
    if (ValidUtf8(bytes)) return bytes;
    std::string out;
    for (unsigned char c : bytes) {
        // Windows-1252; the five bytes it leaves unassigned become '?'
        const uint32_t u = cp::ToUnicode(cp::kWestern, c);
        // ToUnicode gives 0 both for byte 0 and for an unassigned byte; testing c tells them
        // apart, so a zero byte stays zero and 0x81 becomes '?'.
        out += cp::Utf8Of(u || !c ? u : '?');
    }
    return out;
}

bool ValidCampaignId(const std::string& id) {
    if (id.empty() || id.size() > kMaxCampaignIdBytes) return false;
    for (size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        // '-', '_' and '.' pass from the second character on: "keep-2" is accepted, "-keep" is
        // not. Capitals fail, so an id must be folded before it is checked.
        if (!alnum && (i == 0 || (c != '-' && c != '_' && c != '.'))) return false;
    }
    return true;
}

bool ParseCampaignIni(const uint8_t* data, size_t size, CampaignIni& out, CampaignIniFault& fault,
                      std::string& detail) {
    out = CampaignIni{};
    fault = CampaignIniFault::None;
    detail.clear();
    if (size > kMaxCampaignIniBytes) {
        fault = CampaignIniFault::TooLarge;
        return false;
    }
    std::string text(data ? reinterpret_cast<const char*>(data) : "", data ? size : 0);
    ini::Index index;
    index.Build(text);
    const std::vector<std::string> sections = index.SectionNames();
    bool haveCampaign = false;
    for (const std::string& s : sections) haveCampaign = haveCampaign || SameNoCase(s, "Campaign");
    if (!haveCampaign) {
        fault = CampaignIniFault::NoSection;
        return false;
    }
    std::string id;
    if (!index.GetValue("Campaign", "Id", id) || id.empty()) {
        fault = CampaignIniFault::NoId;
        return false;
    }
    // Folded before the check, so "Castle-Keep" is kept as "castle-keep" instead of being refused.
    id = LowerAscii(id);
    if (!ValidCampaignId(id)) {
        fault = CampaignIniFault::BadId;
        // The 20 bytes beyond the id's limit let an overlong id show as such in the message.
        detail = Fitted(CampaignUtf8(id), kMaxCampaignIdBytes + 20);
        return false;
    }
    out.id = id;
    out.version = Value(index, "Campaign", "Version", kMaxCampaignShortBytes);
    out.author = Value(index, "Campaign", "Author", kMaxCampaignShortBytes);
    out.common = TextsOf(index, "Campaign");
    for (const std::string& s : sections) {
        if (SameNoCase(s, "Campaign") || out.languages.size() >= kMaxCampaignLanguages) continue;
        if (s.empty() || s.size() > 40) continue;
        // only the first of two equal sections counts, as for every INI file;
        // equal as kept (two names in Windows-1252 may become one in UTF-8)
        const std::string language = Fitted(CampaignUtf8(s), 40);
        bool seen = false;
        for (const CampaignTexts& t : out.languages) seen = seen || SameNoCase(t.language, language);
        if (seen) continue;
        // Looked up by s, the name in the file's own bytes, since the index was built from those;
        // the converted name is just what is stored.
        CampaignTexts t = TextsOf(index, s);
        t.language = language;
        // A section without texts is dropped and takes none of the kMaxCampaignLanguages places.
        if (t.name.empty() && t.description.empty() && t.hint.empty()) continue;
        out.languages.push_back(std::move(t));
    }
    // Pick ends with any language's name, so this is empty only when no kept section has one; a
    // file with a name in [DEUTSCH] alone passes. On this fault `out` stays filled.
    if (CampaignName(out, "ENGLISH").empty()) {
        fault = CampaignIniFault::NoName;
        return false;
    }
    return true;
}

namespace {

// A value on one line, as the reader gives it back: no line end, no quotes
// round it that the reader would take off, no blanks at its ends.
std::string Line(const std::string& v) {
    std::string out;
    for (char c : v) out += (c == '\r' || c == '\n') ? ' ' : c;
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
    size_t from = 0;
    while (from < out.size() && (out[from] == ' ' || out[from] == '\t')) ++from;
    out.erase(0, from);
    // Blanking the first quote is enough to break the pair: "Keep" in quotes is written as a
    // blank, then Keep and the closing quote. It has to follow the trimming, which brings the
    // quotes to the ends and would otherwise remove this blank.
    if (out.size() >= 2 && (out.front() == '"' || out.front() == '\'') && out.back() == out.front()) out[0] = ' ';
    return out;
}

void PutTexts(std::string& out, const CampaignTexts& t) {
    if (!t.name.empty()) out += "Name=" + Line(t.name) + "\r\n";
    if (!t.description.empty()) out += "Description=" + Line(t.description) + "\r\n";
    if (!t.hint.empty()) out += "Hint=" + Line(t.hint) + "\r\n";
}

}  // namespace

std::string CampaignIniText(const CampaignIni& ini) {
    std::string out = "; A campaign of Quorvale (UTF-8). Its Id stays the same in every version.\r\n[Campaign]\r\n";
    out += "Id=" + Line(ini.id) + "\r\n";
    if (!ini.version.empty()) out += "Version=" + Line(ini.version) + "\r\n";
    if (!ini.author.empty()) out += "Author=" + Line(ini.author) + "\r\n";
    // Must come before the language sections: the keys belong to the section header last written,
    // here still [Campaign].
    PutTexts(out, ini.common);
    for (const CampaignTexts& t : ini.languages) {
        out += "\r\n[" + Line(t.language) + "]\r\n";
        PutTexts(out, t);
    }
    return out;
}

std::string CampaignName(const CampaignIni& ini, const std::string& language) {
    return Pick(ini, language, &CampaignTexts::name);
}
std::string CampaignDescription(const CampaignIni& ini, const std::string& language) {
    return Pick(ini, language, &CampaignTexts::description);
}
std::string CampaignHint(const CampaignIni& ini, const std::string& language) {
    return Pick(ini, language, &CampaignTexts::hint);
}

}  // namespace formats
