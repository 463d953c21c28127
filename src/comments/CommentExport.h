#pragma once

#include "comments/CommentStore.h"
#include "core/Files.h"
#include "core/Shell.h"
#include "core/Window.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A comment as an export gives it, its texts in UTF-8.
struct ExportedComment {
    std::string floor;
    std::string author;
    std::string text;
    std::string time; // ISO 8601 with the service's offset, or empty when unknown
    std::int64_t likes = 0;
    std::string avatar;

    bool operator==(const ExportedComment&) const = default;
};

enum class ExportFormat { Csv, Json };

// The store's comments, in the order of the list, their texts exactly as stored but in UTF-8.
std::vector<ExportedComment> ExportedComments(const CommentStore& store);
// The format that a file's extension asks for: JSON for ".json", CSV otherwise.
ExportFormat FormatOf(const std::filesystem::path& file);
// As a spreadsheet reads it: UTF-8 with a byte-order mark, a header row, RFC 4180 quoting, and an
// apostrophe before a cell that would begin with what starts a formula.
Bytes CommentsAsCsv(const std::vector<ExportedComment>& comments);
// An array of objects with floor, author, text, time, likes and avatar.
Bytes CommentsAsJson(const std::vector<ExportedComment>& comments);

// Ctrl+C, 复制评论: the selected comments' texts on the clipboard, whole as the store holds them,
// one per line.
void CopySelectedComments(Window& window, const CommentStore& store);
// 导出评论…: the comments loaded so far, to a file the user picks, written all or nothing.
void ExportComments(Window& window, Shell& shell, Files& files, const CommentStore& store);
// 导出全部评论…: to a file the user picks, once the remaining pages are loaded with `loadNextPage`
// at the list's pace under a progress dialog; what came before a cancel or a refusal is
// exported too, and the message says how many of how many.
void ExportAllComments(Window& window, Shell& shell, Files& files, CommentStore& store,
    const std::function<void()>& loadNextPage);
