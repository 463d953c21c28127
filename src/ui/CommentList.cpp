/*
 * Shows comment rows with a status label under them and reports what the user does through
 * optional handlers. The scroll bar, the wheel and the keyboard each detect the end in their own
 * way and meet in Reached, which may call its handler again while the user stays at the end. The
 * label is a sibling widget, so PlaceStatus trades height between it and the list.
 */
#include "ui/CommentList.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

CommentList::CommentList(QWidget* parent)
    : QTreeWidget(parent)
    , status_(new QLabel(parent))
{
    status_->setObjectName("评论状态");
    status_->setTextFormat(Qt::PlainText);
    status_->setIndent(4);
    status_->setFrameShape(QFrame::StyledPanel);
    status_->setAutoFillBackground(true);
    status_->setBackgroundRole(QPalette::Base);
    status_->hide();
    // Only what the user does to the bar counts: rows added, or the status line coming and going,
    // move the bar too.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        // When this signal comes, the slider position is already new but value() is still the old
        // one, so AtTheEnd would answer too late here.
        if (verticalScrollBar()->sliderPosition() >= verticalScrollBar()->maximum())
            Reached();
    });
}

void CommentList::ShowStatus(const QString& status)
{
    status_->setText(status);
    // The text is set first because PlaceStatus takes the line's height from its size hint.
    PlaceStatus(!status.isEmpty());
}

QString CommentList::Status() const
{
    return status_->isHidden() ? QString() : status_->text();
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

void CommentList::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        if (copyWanted_)
            copyWanted_();
        // Returning even without a handler keeps the tree's own copying from running.
        return;
    }
    // The base class moves the current row first, so the test below sees where the key led.
    QTreeWidget::keyPressEvent(event);
    const int rows = topLevelItemCount();
    // In an empty list both pointers would be null and compare equal, hence the check for rows.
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

void CommentList::PlaceStatus(bool shown)
{
    // Without this, showing a shown line would shrink the list a second time.
    if (shown == !status_->isHidden())
        return;
    QRect place = geometry();
    if (shown) {
        const int height = status_->sizeHint().height();
        place.setHeight(place.height() - height);
        // A list at top 100 and 300 high with a 20 high line shrinks to 280; its bottom() is 379,
        // so the line starts at 380.
        status_->setGeometry(place.left(), place.bottom() + 1, place.width(), height);
    } else {
        // Uses the height the line really took, as its size hint may have changed with the emptied
        // text.
        place.setHeight(place.height() + status_->height());
    }
    setGeometry(place);
    status_->setVisible(shown);
}

bool CommentList::AtTheEnd() const
{
    // When all rows fit, the maximum equals the value, so the list counts as at its end.
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void CommentList::Reached()
{
    if (endReached_)
        endReached_();
}
