/*
 * Writes the stored comments to a CSV or JSON file and copies selected ones to the clipboard. An
 * export asks for the file first, turns the whole store into UTF-8 records, encodes them by the
 * file's extension and writes them in one call, followed by a message. The export of everything
 * does the same, but between the question and the writing it runs the caller's `loadNextPage`
 * until the list ends, stops moving or is cancelled.
 */
#include "comments/CommentExport.h"

#include "platform/conversion/TextConversion.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>

namespace {

constexpr Control List = Control::超级列表框1;
constexpr std::int64_t ServiceOffsetSeconds = 8 * 60 * 60;

// The offset is added before the split into date and time, so that calendar arithmetic meant for
// UTC gives the service's wall clock: 1 becomes 1970-01-01T08:00:01+08:00.
std::string IsoTime(std::int64_t unixSeconds)
{
    if (unixSeconds == 0)
        return {};
    using namespace std::chrono;
    const sys_seconds local {seconds {unixSeconds + ServiceOffsetSeconds}};
    const auto day = floor<days>(local);
    const year_month_day date {day};
    const hh_mm_ss time {local - day};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld+08:00", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
        static_cast<long>(time.seconds().count()));
    return text;
}

// A cell that a spreadsheet would take for a formula is kept as text.
std::string Guarded(const std::string& cell)
{
    static const std::string formulaStarts = "=+-@\t\r";
    return !cell.empty() && formulaStarts.find(cell.front()) != std::string::npos ? "'" + cell : cell;
}

// The guard comes before the quoting, so its apostrophe lands inside the quotes: =a,b becomes
// "'=a,b". A quote within a cell is doubled: a"b becomes "a""b".
std::string CsvCell(const std::string& value)
{
    const std::string cell = Guarded(value);
    if (cell.find_first_of(",\"\r\n") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (const char character : cell)
        quoted += character == '"' ? std::string("\"\"") : std::string(1, character);
    return quoted + "\"";
}

std::string CsvRow(const std::vector<std::string>& cells)
{
    std::string row;
    for (const std::string& cell : cells)
        row += (row.empty() ? "" : ",") + CsvCell(cell);
    return row + "\r\n";
}

Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::string JoinedLines(const std::vector<std::string>& lines, const std::string& lineBreak)
{
    std::string joined;
    for (const std::string& line : lines)
        joined += (joined.empty() ? "" : lineBreak) + line;
    return joined;
}

} // namespace

std::vector<ExportedComment> ExportedComments(const CommentStore& store)
{
    const auto utf8 = [&store](const std::string& text) { return store.inUtf8 ? text : LocalToUtf8(text); };
    std::vector<ExportedComment> comments;
    for (std::size_t index = 0; index < store.CommentTexts.size(); ++index) {
        // A comment without facts is still exported, with an empty floor, no time and 0 likes. The
        // author and avatar arrays get no such leniency: at() throws when either is shorter than
        // the texts.
        const CommentFacts facts = index < store.facts.size() ? store.facts[index] : CommentFacts {};
        comments.push_back(
            {utf8(facts.floor), utf8(store.CommentAuthors.at(index)), utf8(store.CommentTexts[index]),
                IsoTime(facts.time), facts.likes, utf8(store.CommentAvatars.at(index))});
    }
    return comments;
}

ExportFormat FormatOf(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    // Lower-cased so that .JSON counts as .json. The cast to unsigned char is needed because
    // tolower is undefined for negative values, which the bytes of a non-ASCII extension may have.
    for (char& character : extension)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return extension == ".json" ? ExportFormat::Json : ExportFormat::Csv;
}

Bytes CommentsAsCsv(const std::vector<ExportedComment>& comments)
{
    // Titles and cells are matched by position alone, so a new column has to go into the same
    // place in both lists.
    std::string csv = "\xEF\xBB\xBF" + CsvRow({"楼层", "作者", "评论内容", "时间", "点赞", "头像"});
    for (const ExportedComment& comment : comments)
        csv += CsvRow({comment.floor, comment.author, comment.text, comment.time,
            std::to_string(comment.likes), comment.avatar});
    return BytesOf(csv);
}

Bytes CommentsAsJson(const std::vector<ExportedComment>& comments)
{
    nlohmann::json array = nlohmann::json::array();
    for (const ExportedComment& comment : comments)
        array.push_back({{"floor", comment.floor}, {"author", comment.author}, {"text", comment.text},
            {"time", comment.time}, {"likes", comment.likes}, {"avatar", comment.avatar}});
    // Bytes that are not valid UTF-8 come out as the replacement character; with the library's
    // default handler, dump would throw. The `false` leaves Chinese text as it is instead of
    // escaping it.
    return BytesOf(array.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

void CopySelectedComments(Window& window, const CommentStore& store)
{
    std::vector<std::string> texts;
    // A row beyond the store is passed over. So is a negative one, which the cast turns into a
    // huge index.
    for (const int row : window.SelectedRows(List))
        if (static_cast<std::size_t>(row) < store.CommentTexts.size())
            texts.push_back(store.CommentTexts[static_cast<std::size_t>(row)]);
    if (texts.empty())
        return;
    if (store.inUtf8)
        window.SetClipboardText(Utf8 {JoinedLines(texts, "\n")});
    else
        window.SetClipboardText(Utf8 {LocalToUtf8(JoinedLines(texts, "\r\n"))});
}

namespace {

// No path comes back for an empty list, which the user is told of, nor when the dialog gives none,
// so callers can simply stop.
std::optional<std::filesystem::path> AskExportFile(Window& window, Shell& shell, const CommentStore& store)
{
    if (store.CommentTexts.empty()) {
        window.ShowMessage(Utf8 {"没有可导出的评论！"}, MessageStyle::Information);
        return std::nullopt;
    }
    return window.AskSaveFilePath(
        Control::通用对话框, Utf8 {"导出评论"}, shell.DocumentFolder() / u8"评论.csv");
}

// `ofAll` goes into the success message after the count: 40 comments of a known 100 read 已导出 40
// 条评论（共 100 条）。
void WriteExport(Window& window, Files& files, const CommentStore& store, const std::filesystem::path& file,
    const std::string& ofAll)
{
    const std::vector<ExportedComment> comments = ExportedComments(store);
    const Bytes bytes
        = FormatOf(file) == ExportFormat::Json ? CommentsAsJson(comments) : CommentsAsCsv(comments);
    switch (files.WriteFile(file, bytes)) {
    case FileFault::None:
        window.ShowMessage(Utf8 {"已导出 " + std::to_string(comments.size()) + " 条评论" + ofAll + "。"},
            MessageStyle::Information);
        return;
    case FileFault::DiskFull:
        window.ShowMessage(Utf8 {"导出失败：磁盘空间不足！"}, MessageStyle::Error);
        return;
    case FileFault::Other: window.ShowMessage(Utf8 {"导出失败！"}, MessageStyle::Error); return;
    }
}

// The total reads "?" until a page has brought the service's count.
Utf8 LoadedOf(const CommentStore& store)
{
    const std::string total = store.paging.total ? std::to_string(*store.paging.total) : "?";
    return Utf8 {
        "正在加载评论：已加载 " + std::to_string(store.CommentTexts.size()) + " 条，共 " + total + " 条"};
}

} // namespace

void ExportComments(Window& window, Shell& shell, Files& files, const CommentStore& store)
{
    if (const std::optional<std::filesystem::path> file = AskExportFile(window, shell, store))
        WriteExport(window, files, store, *file, "");
}

// A page that neither ends the list nor moves it on (a failure, a refusal, a pause) ends the
// loading: the list's own pace would only ask again later.
void ExportAllComments(Window& window, Shell& shell, Files& files, CommentStore& store,
    const std::function<void()>& loadNextPage)
{
    // Asked before any loading, so that declining the file costs no requests.
    const std::optional<std::filesystem::path> file = AskExportFile(window, shell, store);
    if (!file)
        return;
    // Read afresh for each round, as a page may bring or change the count; 0 is passed on while it
    // is unknown.
    const auto total = [&store] { return static_cast<int>(store.paging.total.value_or(0)); };
    while (!store.paging.complete
        && window.ShowProgress(LoadedOf(store), static_cast<int>(store.CommentTexts.size()), total())) {
        // Follow raises nextPage only when a page added comments and more may come. The same
        // number on an unfinished list therefore means that nothing moved, and without the break
        // the loop would keep asking during a pause.
        const int page = store.paging.nextPage;
        loadNextPage();
        if (!store.paging.complete && store.paging.nextPage == page)
            break;
    }
    // Every way out of the loop passes here, so the progress display ends before the message of
    // the result appears.
    window.EndProgress();
    const std::string ofAll
        = store.paging.total ? "（共 " + std::to_string(*store.paging.total) + " 条）" : std::string();
    WriteExport(window, files, store, *file, ofAll);
}
