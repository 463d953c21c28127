#pragma once

#include <QTreeWidget>

#include <functional>

class QLabel;

// The comment list: a report view of rows with one line of status below them, which is no row.
// It tells when the user reaches its end (scrolling down to it, the wheel at it, or the keyboard
// onto the last row), and offers Ctrl+C and, in its menu, 复制评论, 导出评论… and 导出全部评论….
class CommentList : public QTreeWidget {
public:
    explicit CommentList(QWidget* parent);

    // The empty text hides the line.
    void ShowStatus(const QString& status);
    QString Status() const;

    void OnEndReached(std::function<void()> reached);
    void OnCopyWanted(std::function<void()> copy);
    void OnExportWanted(std::function<void(bool all)> exportComments);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void PlaceStatus();
    bool AtTheEnd() const;
    void Reached();

    QLabel* status_;
    std::function<void()> endReached_;
    std::function<void()> copyWanted_;
    std::function<void(bool)> exportWanted_;
};
