/*
 * Tells what page a pasted text names: a video, a short link, a section that is recognised but
 * unsupported, or none of these. ReadPastedAddress takes the text as a single id or address, while
 * FindPastedAddress tries that first and then goes through the text word by word. PartsOf splits
 * an address, and its host decides whether SitePage or the short-link rules read the rest. Nothing
 * here uses the network, so a short link is returned as an address and not followed. The remaining
 * functions classify hosts and sort download addresses by them.
 */
#include "mainsite/Addresses.h"

#include "core/Text.h"
#include "mainsite/VideoIds.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Hosts are lowercased and then compared whole with these lists, so an entry must be in lower case
// and a subdomain needs an entry of its own.
const std::vector<std::string_view> SiteHosts = {"www.bilibili.com", "bilibili.com", "m.bilibili.com"};
const std::vector<std::string_view> ShortLinkHosts = {"b23.tv", "bili2233.cn"};
const std::vector<std::string_view> UnsupportedSections = {"/bangumi/", "/cheese/"};

bool StartsWith(std::string_view text, std::string_view start)
{
    // substr cuts at the end of the text, so a text shorter than `start` simply compares unequal.
    return text.substr(0, start.size()) == start;
}

bool IsOneOf(std::string_view text, const std::vector<std::string_view>& choices)
{
    return std::find(choices.begin(), choices.end(), text) != choices.end();
}

// Visible ASCII alone: what a short link's path and query are made of.
bool IsPrintableAscii(std::string_view text)
{
    // An empty text passes, which lets a short link without a query through.
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// An address taken apart: scheme (http, https or none), host, path, query; the fragment dropped.
struct Parts {
    // A string of its own because it is lowercased. The path and query are views into the address
    // given to PartsOf and must not outlive that text.
    std::string host;
    std::string_view path;
    std::string_view query;
};

bool IsWebScheme(std::string_view scheme)
{
    const std::string lower = Lowercase(scheme);
    return lower == "https" || lower == "http";
}

std::optional<Parts> PartsOf(std::string_view address)
{
    // An address without a scheme is accepted as it stands; one with a scheme other than http or
    // https is refused.
    if (const std::size_t schemeEnd = address.find("://"); schemeEnd != std::string_view::npos) {
        if (!IsWebScheme(address.substr(0, schemeEnd)))
            return std::nullopt;
        address.remove_prefix(schemeEnd + 3);
    }
    address = address.substr(0, address.find('#'));
    // Whichever comes first ends the host, so a query may follow it without a path. A missing
    // character gives npos, the largest value, which min passes over.
    const std::size_t hostEnd = std::min(address.find('/'), address.find('?'));
    Parts parts;
    const std::string_view authority = address.substr(0, hostEnd);
    // Keeps its colon: "host:8080" gives ":8080", and a host without a port gives an empty view.
    const std::string_view port = authority.substr(std::min(authority.find(':'), authority.size()));
    parts.host = Lowercase(authority.substr(0, authority.size() - port.size()));
    // An "@" would mean a user name before the real host, so such an address is refused rather
    // than read wrongly.
    if (parts.host.empty() || parts.host.find_first_of("@ ") != std::string::npos
        || (!port.empty() && !NumberIn<unsigned short>(port.substr(1))))
        return std::nullopt;
    if (hostEnd == std::string_view::npos)
        return parts;
    const std::string_view rest = address.substr(hostEnd);
    const std::size_t queryStart = rest.find('?');
    // "/video/av2?p=3" gives the path "/video/av2" and the query "p=3".
    parts.path = rest.substr(0, queryStart);
    if (queryStart != std::string_view::npos)
        parts.query = rest.substr(queryStart + 1);
    return parts;
}

// The value of the query parameter `name`, as written (ids and numbers need no decoding).
std::optional<std::string_view> Parameter(std::string_view query, std::string_view name)
{
    while (!query.empty()) {
        const std::string_view pair = query.substr(0, query.find('&'));
        // The first parameter of that name wins. One written without "=" counts as present with an
        // empty value, which differs from the nothing returned when it is absent.
        if (pair.substr(0, pair.find('=')) == name)
            return pair.find('=') == std::string_view::npos ? std::string_view()
                                                            : pair.substr(pair.find('=') + 1);
        // The last pair has no "&" after it, so removing its size plus one would run past the end
        // of the query.
        if (pair.size() == query.size())
            break;
        query.remove_prefix(pair.size() + 1);
    }
    return std::nullopt;
}

PastedAddress OfKind(PageKind kind)
{
    PastedAddress address;
    address.kind = kind;
    return address;
}

PastedAddress VideoAt(const VideoPage& page)
{
    PastedAddress address = OfKind(PageKind::Video);
    address.video = page;
    return address;
}

// Callers fill one of the two ids and leave the other empty or 0.
VideoPage VideoNamed(std::string bvId, std::uint64_t avNumber)
{
    VideoPage page;
    page.bvId = std::move(bvId);
    page.avNumber = avNumber;
    return page;
}

// A BV id, or "av" and an av number, in either case.
std::optional<VideoPage> VideoNamedBy(std::string_view id)
{
    // Only the prefix is brought to upper case; the rest of a BV id depends on its case and is
    // kept as written.
    if (IsBvId(id))
        return VideoNamed("BV" + std::string(id.substr(2)), 0);
    // The length is tested first so that id[2] exists. Asking for a digit there turns away signs
    // and spaces, as in "av-5", before the number is read.
    if (id.size() < 3 || Lowercase(id.substr(0, 2)) != "av"
        || !std::isdigit(static_cast<unsigned char>(id[2])))
        return std::nullopt;
    const std::optional<std::uint64_t> number = NumberIn<std::uint64_t>(id.substr(2));
    // 0 is refused because it stands for "no av number" in a VideoPage that has a BV id.
    if (!number || *number == 0 || *number >= AvNumberLimit)
        return std::nullopt;
    return VideoNamed({}, *number);
}

// The part and the start that the page's query asks for; anything else in it is tracking.
VideoPage WithQuery(VideoPage page, std::string_view query)
{
    // A value that is no number or out of range is passed over and the page is still used: p=3
    // asks for part 3, p=0 changes nothing.
    if (const auto part = Parameter(query, "p"))
        if (const auto number = NumberIn<int>(*part); number && *number > 0)
            page.part = *number;
    if (const auto start = Parameter(query, "t"))
        if (const auto seconds = NumberIn<double>(*start); seconds && *seconds >= 0 && *seconds < 1e7)
            page.startSeconds = *seconds;
    return page;
}

PastedAddress SitePage(const Parts& parts)
{
    std::optional<VideoPage> video;
    // Lowered only to compare the section names. The id is cut from the original path, since
    // lowering would turn a BV id into another one.
    const std::string path = Lowercase(parts.path);
    if (StartsWith(path, "/video/")) {
        // 7 is the length of "/video/".
        std::string_view id = parts.path.substr(7);
        if (!id.empty() && id.back() == '/')
            id.remove_suffix(1);
        video = VideoNamedBy(id);
    } else if (StartsWith(path, "/festival/") || StartsWith(path, "/list/")) {
        // These pages name their video in the query, and only a BV id counts there.
        if (const auto id = Parameter(parts.query, "bvid"); id && IsBvId(*id))
            video = VideoNamedBy(*id);
    } else if (std::any_of(UnsupportedSections.begin(), UnsupportedSections.end(),
                   [&path](std::string_view section) { return StartsWith(path, section); })) {
        return OfKind(PageKind::Unsupported);
    }
    if (!video)
        return {};
    return VideoAt(WithQuery(*video, parts.query));
}

// The runs of visible ASCII in `text`, which end at white space, control bytes and the bytes of
// characters beyond ASCII.
std::vector<std::string_view> WordsOf(std::string_view text)
{
    std::vector<std::string_view> words;
    const auto visible = [](char c) { return c > 0x20 && c < 0x7F; };
    for (auto start = text.begin(); start != text.end();) {
        start = std::find_if(start, text.end(), visible);
        const auto end = std::find_if_not(start, text.end(), visible);
        // When only invisible bytes remain, both iterators stand at the end; the test keeps an
        // empty run from being added and the end from being dereferenced.
        if (start != end)
            words.emplace_back(&*start, static_cast<std::size_t>(end - start));
        start = end;
    }
    return words;
}

// The word from its address's scheme on, without the punctuation that a sentence puts around it.
std::string_view AddressPartOf(std::string_view word)
{
    const std::string lower = Lowercase(word);
    // Text stuck to the front of an address, such as a label and a colon, is cut off. The place is
    // found in the lowered copy and applied to the original word.
    if (const std::size_t scheme = std::min(lower.find("https://"), lower.find("http://"));
        scheme != std::string::npos)
        word.remove_prefix(scheme);
    const std::string_view opening = "([{<'\"";
    const std::string_view closing = ")]}>'\",.;:!?";
    while (!word.empty() && opening.find(word.front()) != std::string_view::npos)
        word.remove_prefix(1);
    // Taken off one at a time, so that nested marks go too: "(name)." loses the full stop, then
    // the bracket, and leaves "name".
    while (!word.empty() && closing.find(word.back()) != std::string_view::npos)
        word.remove_suffix(1);
    return word;
}

} // namespace

PastedAddress ReadPastedAddress(std::string_view pasted)
{
    const std::string_view address = Trimmed(pasted, AsciiSpace, AsciiSpace);
    // Tried before the address is split, because a bare id would otherwise be taken for a host
    // name.
    if (const std::optional<VideoPage> bare = VideoNamedBy(address))
        return VideoAt(*bare);
    const std::optional<Parts> parts = PartsOf(address);
    if (!parts)
        return {};
    if (IsOneOf(parts->host, ShortLinkHosts)) {
        // A path of "/" alone names no link.
        if (parts->path.size() <= 1 || !IsPrintableAscii(parts->path) || !IsPrintableAscii(parts->query))
            return {};
        // Rebuilt from its parts with https, whatever scheme was pasted; a port and a fragment are
        // dropped, and the path keeps its case.
        std::string link = "https://" + parts->host + std::string(parts->path);
        if (!parts->query.empty())
            link += "?" + std::string(parts->query);
        PastedAddress shortLink = OfKind(PageKind::ShortLink);
        shortLink.shortLink = link;
        return shortLink;
    }
    if (IsOneOf(parts->host, SiteHosts))
        return SitePage(*parts);
    return {};
}

PastedAddress FindPastedAddress(std::string_view text)
{
    if (const PastedAddress whole = ReadPastedAddress(text); whole.kind != PageKind::Other)
        return whole;
    for (const std::string_view word : WordsOf(text)) {
        const std::string_view part = AddressPartOf(word);
        // A bare av number inside a longer text is passed over, though the same word pasted alone
        // is read as a video by the call above. BV ids and full addresses are still taken.
        if (VideoNamedBy(part) && !IsBvId(part))
            continue;
        if (const PastedAddress found = ReadPastedAddress(part); found.kind != PageKind::Other)
            return found;
    }
    return {};
}

bool IsMainSiteHost(std::string_view host)
{
    const std::string lower = Lowercase(host);
    const std::string_view site = "bilibili.com";
    // The dot keeps out names that merely end alike: "m.bilibili.com" has it at index 14 - 12 - 1
    // = 1 and passes, "xbilibili.com" has "x" at index 0 and does not. The size test comes first
    // so that the subtraction cannot wrap.
    return lower == site
        || (lower.size() > site.size() && lower.compare(lower.size() - site.size(), site.size(), site) == 0
            && lower[lower.size() - site.size() - 1] == '.');
}

bool IsServiceHost(std::string_view host)
{
    return IsMainSiteHost(host) || IsOneOf(Lowercase(host), ShortLinkHosts);
}

std::string HostOf(std::string_view address)
{
    const std::size_t schemeEnd = address.find("://");
    // Unlike PartsOf, this needs a scheme; without one the host is empty.
    if (schemeEnd == std::string_view::npos || !IsWebScheme(address.substr(0, schemeEnd)))
        return {};
    const std::optional<Parts> parts = PartsOf(address);
    return parts ? parts->host : std::string();
}

bool IsPeerNode(std::string_view address)
{
    const std::string host = HostOf(address);
    // Only the host is searched, so the same letters in a path or query do not count.
    return host.find("mcdn") != std::string::npos || host.find("szbdyd") != std::string::npos;
}

std::vector<std::string> PeerNodesLast(std::vector<std::string> addresses)
{
    // Stable, so the order within each group is kept: peer 1, A, peer 2, B becomes A, B, peer 1,
    // peer 2.
    std::stable_partition(
        addresses.begin(), addresses.end(), [](const std::string& a) { return !IsPeerNode(a); });
    return addresses;
}
