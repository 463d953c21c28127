/*
 * The scroll bar, the wheel and the keyboard all lead to the one end-reached callback, while the
 * copy key and the context menu lead to the copy and export callbacks. A callback that is not set
 * is skipped. The status label is a child of the list: a bottom viewport margin makes room for it,
 * and it is placed again when its text changes or the list is resized.
 */
#include "platform/desktop/CommentList.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

CommentList::CommentList(QWidget* parent)
    : QTreeWidget(parent)
    , status_(new QLabel(this))
{
    status_->setObjectName("评论状态");
    status_->setTextFormat(Qt::PlainText);
    status_->setIndent(4);
    status_->setAutoFillBackground(true);
    status_->hide();
    // Only what the user does to the bar counts: rows added, or the status line coming and going,
    // move the bar too.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        // actionTriggered comes before the bar's value follows the slider, so the slider's
        // position is what tells where the user's move ends.
        if (verticalScrollBar()->sliderPosition() >= verticalScrollBar()->maximum())
            Reached();
    });
}

void CommentList::ShowStatus(const QString& status)
{
    status_->setText(status);
    status_->setVisible(!status.isEmpty());
    setViewportMargins(0, 0, 0, status.isEmpty() ? 0 : status_->sizeHint().height());
    PlaceStatus();
}

QString CommentList::Status() const
{
    return status_->isVisible() ? status_->text() : QString();
}

void CommentList::OnEndReached(std::function<void()> reached)
{
    endReached_ = std::move(reached);
}

void CommentList::OnCopyWanted(std::function<void()> copy)
{
    copyWanted_ = std::move(copy);
}

void CommentList::OnExportWanted(std::function<void(bool all)> exportComments)
{
    exportWanted_ = std::move(exportComments);
}

void CommentList::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    PlaceStatus();
}

void CommentList::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        if (copyWanted_)
            copyWanted_();
        return;
    }
    // The base class moves the current row first, so the check below sees where the key led; a key
    // pressed while already on the last row reports the end again.
    QTreeWidget::keyPressEvent(event);
    const int rows = topLevelItemCount();
    if (rows > 0 && currentItem() == topLevelItem(rows - 1))
        Reached();
}

void CommentList::wheelEvent(QWheelEvent* event)
{
    QTreeWidget::wheelEvent(event);
    if (event->angleDelta().y() < 0 && AtTheEnd())
        Reached();
}

void CommentList::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(QString::fromUtf8("复制评论"), QKeySequence::Copy, [this] {
        if (copyWanted_)
            copyWanted_();
    });
    copy->setEnabled(!selectedItems().isEmpty());
    menu.addSeparator();
    QAction* exportLoaded = menu.addAction(QString::fromUtf8("导出评论…"), [this] {
        if (exportWanted_)
            exportWanted_(false);
    });
    exportLoaded->setEnabled(topLevelItemCount() > 0);
    QAction* exportAll = menu.addAction(QString::fromUtf8("导出全部评论…"), [this] {
        if (exportWanted_)
            exportWanted_(true);
    });
    exportAll->setEnabled(topLevelItemCount() > 0);
    menu.exec(event->globalPos());
}

// In the margin that the rows leave free below them, inside the list's frame.
void CommentList::PlaceStatus()
{
    const QRect inside = contentsRect();
    const int height = status_->sizeHint().height();
    // bottom() is the last line of pixels inside, hence the + 1: with bottom 199 and a height of
    // 20 the label covers 180 to 199.
    status_->setGeometry(inside.left(), inside.bottom() + 1 - height, inside.width(), height);
    status_->raise();
}

bool CommentList::AtTheEnd() const
{
    // A list too short to scroll has value and maximum equal, so it counts as being at its end.
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void CommentList::Reached()
{
    if (endReached_)
        endReached_();
}
