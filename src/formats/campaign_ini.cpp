// campaign.ini on bytes.
#include "formats/campaign_ini.h"

#include "formats/ini.h"

namespace formats {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Windows-1252's 0x80..0x9F (0 where the page has nothing); the rest of the
// upper half is Latin-1.
const uint16_t kHigh1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void PutUtf8(uint32_t u, std::string& out) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// The length of the UTF-8 sequence at i, 0 when it is not a valid one.
size_t SequenceAt(const std::string& s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t u, min;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) { n = 2; u = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { n = 3; u = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { n = 4; u = c & 0x07; min = 0x10000; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        u = (u << 6) | (d & 0x3F);
    }
    if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return 0;
    return n;
}

bool ValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = SequenceAt(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// At most `limit` bytes, cut before a letter that would not fit whole;
// control characters become blanks.
std::string Fitted(const std::string& utf8, size_t limit) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        size_t n = SequenceAt(utf8, i);
        if (n == 0) n = 1;  // not reached: the text is valid by now
        if (out.size() + n > limit) break;
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (n == 1 && (c < 0x20 || c == 0x7F)) out += ' ';
        else out.append(utf8, i, n);
        i += n;
    }
    return out;
}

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

const CampaignTexts* Section(const CampaignIni& ini, const std::string& language) {
    for (const CampaignTexts& t : ini.languages)
        if (SameNoCase(t.language, language)) return &t;
    return nullptr;
}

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
    return "";
}

std::string CampaignUtf8(const std::string& bytes) {
    if (ValidUtf8(bytes)) return bytes;
    std::string out;
    for (unsigned char c : bytes) {
        uint32_t u = c;
        if (c >= 0x80 && c < 0xA0) u = kHigh1252[c - 0x80] ? kHigh1252[c - 0x80] : '?';
        PutUtf8(u, out);
    }
    return out;
}

bool ValidCampaignId(const std::string& id) {
    if (id.empty() || id.size() > kMaxCampaignIdBytes) return false;
    for (size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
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
    for (char& c : id) c = Lower(c);
    if (!ValidCampaignId(id)) {
        fault = CampaignIniFault::BadId;
        detail = Fitted(CampaignUtf8(id), kMaxCampaignIdBytes + 20);
        return false;
    }
    out.id = id;
    out.version = Value(index, "Campaign", "Version", kMaxCampaignShortBytes);
    out.author = Value(index, "Campaign", "Author", kMaxCampaignShortBytes);
    out.common = TextsOf(index, "Campaign");
    for (const std::string& s : sections) {
        if (SameNoCase(s, "Campaign") || out.languages.size() >= kMaxCampaignLanguages) continue;
        bool seen = false;  // only the first of two equal sections counts, as for every INI file
        for (const CampaignTexts& t : out.languages) seen = seen || SameNoCase(t.language, s);
        if (seen || s.empty() || s.size() > 40) continue;
        CampaignTexts t = TextsOf(index, s);
        t.language = Fitted(CampaignUtf8(s), 40);
        if (t.name.empty() && t.description.empty() && t.hint.empty()) continue;
        out.languages.push_back(std::move(t));
    }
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
