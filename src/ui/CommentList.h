#pragma once

#include <QTreeWidget>

#include <functional>

class QLabel;

// The comment list: a report view of rows with one line of status below them, which is no row.
// The line is a control of the window beside the list, in the bottom of the list's place, which
// the list leaves to it while it shows. It tells when the user reaches its end (scrolling down
// to it, the wheel at it, or the keyboard onto the last row), and offers Ctrl+C and, in its
// menu, 复制评论, 导出评论… and 导出全部评论….
class CommentList : public QTreeWidget {
public:
    // `parent`, the window, holds the status line as well.
    explicit CommentList(QWidget* parent);

    // The empty text hides the line. The line is a label of the window's, whose name a screen
    // reader hears change with its text.
    void ShowStatus(const QString& status);
    QString Status() const;

    void OnEndReached(std::function<void()> reached);
    void OnCopyWanted(std::function<void()> copy);
    void OnExportWanted(std::function<void(bool all)> exportComments);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Gives the line the bottom of the list's place, or gives it back to the list.
    void PlaceStatus(bool shown);
    bool AtTheEnd() const;
    void Reached();

    QLabel* status_;
    std::function<void()> endReached_;
    std::function<void()> copyWanted_;
    std::function<void(bool)> exportWanted_;
};
