/*
 * Builds the window from its form description and turns what the user does in it into calls of the
 * bound handlers. The constructor makes the form's controls first, because the saves and the
 * account link look them up in controls_ afterwards. Bind passes the handlers through Wish, which
 * drops some of them while busy_ is set, and connects them; Unbind lets go of them again.
 * EnableWishes works out which actions are enabled from busy_, routes_, audioOffered_ and the text
 * of the download box, so it runs after a change to any of these. FitFrameToOuterSize holds the
 * window at a fixed size except while the player fills the screen.
 */
#include "ui/MainWindow.h"

#include "ui/AccountLink.h"
#include "ui/CommentList.h"

#include "platform/conversion/TextConversion.h"
#include "platform/http/HttpClient.h"
#include "ui/MediaPlayer.h"
#include "ui/PictureBox.h"
#include "ui/QtText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

namespace {

// The substitutes are registered for the whole application under the face's name, and Qt turns to
// them where the face is not installed. The size is in pixels, so the screen's dots per inch do
// not change it and the text keeps its proportion to the form's fixed geometry.
QFont FontOf(const FontForm& form)
{
    const QString face = QStringFromUtf8(form.face);
    QStringList substitutes;
    for (const std::string& substitute : form.substitutes)
        substitutes << QStringFromUtf8(substitute);
    QFont::insertSubstitutions(face, substitutes);

    QFont font(face);
    font.setPixelSize(form.pixelHeight);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Gives the field its own background and text colour, so that a dark desktop theme does not decide
// them.
void PaintBlackOnWhite(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    widget->setPalette(palette);
}

QLabel* MakeLabel(QWidget* parent, const ControlForm& form)
{
    auto* label = new QLabel(parent);
    // Plain text, so that a caption with angle brackets is shown as it stands and not taken for
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(QStringFromUtf8(form.caption));
    return label;
}

QLabel* MakeHyperlinkLabel(QWidget* parent, const ControlForm& form)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    // Both values are escaped, since a quote in the target would end the attribute and an angle
    // bracket in the caption would start a tag. The two-argument arg fills both places in one
    // pass, so a target that itself holds %2 stays as it is.
    label->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(QStringFromUtf8(form.target).toHtmlEscaped(),
                           QStringFromUtf8(form.caption).toHtmlEscaped()));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setOpenExternalLinks(true);
    return label;
}

PictureBox* MakePictureBox(QWidget* parent, const WindowForm& window)
{
    auto* picture = new PictureBox(parent);
    picture->setCursor(Qt::PointingHandCursor);
    picture->SetPicture(window.startingPicture);
    return picture;
}

QPushButton* MakeButton(QWidget* parent, const ControlForm& form)
{
    return new QPushButton(QStringFromUtf8(form.caption), parent);
}

QLineEdit* MakeSingleLineEdit(QWidget* parent, const ControlForm& form)
{
    auto* edit = new QLineEdit(QStringFromUtf8(form.caption), parent);
    edit->setAlignment(Qt::AlignCenter);
    PaintBlackOnWhite(edit);
    return edit;
}

QPlainTextEdit* MakeMultiLineEdit(QWidget* parent, const ControlForm& form)
{
    auto* edit = new QPlainTextEdit(QStringFromUtf8(form.caption), parent);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A web address has few places to break at, so a line may break anywhere once no word boundary
    // fits.
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A scroll bar once the text does not fit, and Tab goes to the next control rather than into
    // the text, which a copy would carry along.
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setTabChangesFocus(true);
    PaintBlackOnWhite(edit);
    return edit;
}

QTreeWidget* MakeListView(QWidget* parent, const WindowForm& window)
{
    auto* list = new CommentList(parent);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    // Qt measures one row and takes its height for the others, which keeps a long list quick but
    // needs rows of equal height.
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setColumnCount(static_cast<int>(window.listColumns.size()));
    QStringList captions;
    for (const ListColumn& column : window.listColumns)
        captions << QStringFromUtf8(column.caption);
    list->setHeaderLabels(captions);
    list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Keeps the last column at the form's width instead of letting it grow to the list's edge.
    list->header()->setStretchLastSection(false);
    for (int column = 0; column < static_cast<int>(window.listColumns.size()); ++column)
        list->setColumnWidth(column, window.listColumns[static_cast<size_t>(column)].width);
    return list;
}

QFileDialog* MakeFileDialog(QWidget* parent)
{
    auto* dialog = new QFileDialog(parent);
    dialog->hide();
    return dialog;
}

} // namespace

MainWindow::MainWindow(const WindowForm& form, const NetworkOverrides& overrides)
    : outerSize_(form.outer.width, form.outer.height)
    , inputGuard_(*this)
{
    setWindowTitle(QStringFromUtf8(form.title));
    setWindowIcon(
        QIcon(QPixmap::fromImage(QImage::fromData(form.icon.data(), static_cast<int>(form.icon.size())))));
    setFont(FontOf(form.font));
    for (const ControlForm& control : form.controls)
        controls_[control.name] = MakeControl(control, form, overrides);
    move(form.outer.left, form.outer.top);
    // Done here for a first size, and again on a show or a move, because the frame's thickness is
    // known only once the window system has framed the window.
    FitFrameToOuterSize();
    // A link dropped anywhere on the window is played; the edit boxes would take it as typing.
    setAcceptDrops(true);
    // A child that refuses drops lets the drag pass to its parent, so it arrives in the window's
    // own dragEnterEvent and dropEvent.
    for (const Control box : {Control::地址框, Control::下载地址框})
        if (QWidget* edit = ControlWidget(box))
            edit->setAcceptDrops(false);
    BuildSaves();
    BuildAccountLink();
}

void MainWindow::BuildAccountLink()
{
    // Made before the early return below, because Bind, Unbind and ShowAccount use account_
    // without a test, whether or not the form has the two controls that give it its place.
    account_ = new AccountLink(this);
    const QWidget* caption = ControlWidget(Control::标签1);
    const QWidget* cover = ControlWidget(Control::封面);
    if (caption == nullptr || cover == nullptr)
        return;
    constexpr int gap = 6;
    // QRect's right() is the last pixel inside, hence the + 1. A caption at 100 that is 80 wide
    // has right() 179, so the link starts at 186; with a cover that ends before 400 it gets a
    // width of 214.
    const int left = caption->geometry().right() + 1 + gap;
    const int top = caption->geometry().top() - 2;
    account_->PlaceIn({left, top, cover->geometry().right() + 1 - left, caption->height() + 4});
}

void MainWindow::BuildSaves()
{
    saveVideo_ = new QAction(QString::fromUtf8("保存视频…"), this);
    saveVideo_->setToolTip(QString::fromUtf8("保存视频"));
    saveVideo_->setShortcut(QKeySequence::Save);
    saveVideo_->setShortcutContext(Qt::WindowShortcut);
    addAction(saveVideo_);
    saveAudio_ = new QAction(QString::fromUtf8("保存音频…"), this);
    saveAudio_->setToolTip(QString::fromUtf8("保存音频"));
    copyAudio_ = new QAction(QString::fromUtf8("复制音频地址"), this);
    // Gives the three actions their first state even when the form has no download box and the
    // function returns just below.
    EnableWishes();
    auto* box = ControlAs<QPlainTextEdit>(Control::下载地址框);
    if (box == nullptr)
        return;
    // textChanged comes for typing and for text set by the program alike, so the save follows the
    // address whichever way it got there.
    connect(box, &QPlainTextEdit::textChanged, this, [this] { EnableWishes(); });
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    // The box's own entries are made anew at each showing, and so are ours: a screen reader
    // finds the entries of a menu that has gone only the first time, if the menu offered an
    // action that lives on.
    connect(box, &QWidget::customContextMenuRequested, this, [this, box](const QPoint& at) {
        // The caller owns the menu that Qt makes here; it must live through exec, which returns
        // once the menu has closed, and goes right after.
        std::unique_ptr<QMenu> menu(box->createStandardContextMenu(at));
        menu->addSeparator();
        for (QAction* action : {copyAudio_, saveVideo_, saveAudio_}) {
            // The entry only passes its press on to the lasting action, whose connection made in
            // Bind does the work. Its enabled state is a copy taken at this showing.
            QAction* entry = menu->addAction(action->text(), action, &QAction::trigger);
            entry->setEnabled(action->isEnabled());
        }
        menu->exec(box->mapToGlobal(at));
    });
    if (auto* player = ControlAs<MediaPlayer>(Control::播放器)) {
        player->OfferAction(saveVideo_, QStyle::SP_DialogSaveButton);
        player->OfferAction(saveAudio_, QStyle::SP_DriveCDIcon);
    }
}

void MainWindow::EnableWishes()
{
    // Whether the wish of the given route would be dropped right now; the pointer to member picks
    // the route. Before Bind routes_ is empty, so being busy disables nothing yet.
    const auto dropped = [this](const EventRoute EventRoutes::*route) {
        return busy_ && routes_ && (*routes_.*route).droppedWhileBusy;
    };
    const auto* box = ControlAs<QPlainTextEdit>(Control::下载地址框);
    // Without a download box the text is empty, which leaves the video save disabled.
    const QString address = box ? box->toPlainText() : QString();
    saveVideo_->setEnabled(!dropped(&EventRoutes::saveVideoWanted)
        && (address.startsWith("https://") || address.startsWith("http://")));
    saveAudio_->setEnabled(audioOffered_ && !dropped(&EventRoutes::saveAudioWanted));
    copyAudio_->setEnabled(audioOffered_ && !dropped(&EventRoutes::copyAudioClicked));
    if (auto* player = ControlAs<MediaPlayer>(Control::播放器))
        player->EnableQualities(!dropped(&EventRoutes::qualityChosen));
}

void MainWindow::OfferAudio(bool offered)
{
    audioOffered_ = offered;
    EnableWishes();
}

// The flag works in three places: the guard swallows input events, EnableWishes greys the actions
// out, and the functions made by Wish read busy_ at each call. It is a plain flag and no count, so
// one SetBusy(false) ends it however many calls set it.
void MainWindow::SetBusy(bool busy)
{
    busy_ = busy;
    inputGuard_.SetOn(busy);
    EnableWishes();
}

template <class... Arguments>
std::function<void(Arguments...)> MainWindow::Wish(
    std::function<void(Arguments...)> handler, const EventRoute& route)
{
    // An empty handler must stay empty: a wrapper around it would count as set in the tests of
    // events_ made by Bind, AskForPlay and the drag, and would throw when called.
    if (!handler || !route.droppedWhileBusy)
        return handler;
    return [this, handler = std::move(handler)](Arguments... arguments) {
        // busy_ is read when the wish comes and not when it was bound, so one binding serves both
        // states. A dropped wish is not kept for later.
        if (!busy_)
            handler(arguments...);
    };
}

QWidget* MainWindow::MakeControl(
    const ControlForm& form, const WindowForm& window, const NetworkOverrides& overrides)
{
    QWidget* widget = nullptr;
    switch (form.kind) {
    case ControlKind::Label: widget = MakeLabel(this, form); break;
    case ControlKind::HyperlinkLabel: widget = MakeHyperlinkLabel(this, form); break;
    case ControlKind::MediaPlayer: widget = MakePlayer(window, overrides); break;
    case ControlKind::PictureBox: widget = MakePictureBox(this, window); break;
    case ControlKind::Button: widget = MakeButton(this, form); break;
    case ControlKind::SingleLineEdit: widget = MakeSingleLineEdit(this, form); break;
    case ControlKind::MultiLineEdit: widget = MakeMultiLineEdit(this, form); break;
    case ControlKind::ListView: widget = MakeListView(this, window); break;
    case ControlKind::FileDialog: widget = MakeFileDialog(this); break;
    }
    widget->setObjectName(QStringFromUtf8(ControlName(form.name)));
    // The form's accessible name wins; only when it is empty does the caption stand in.
    widget->setAccessibleName(
        QStringFromUtf8(form.accessibleName.empty() ? form.caption : form.accessibleName));
    widget->setFocusPolicy(form.takesFocus ? Qt::StrongFocus : Qt::NoFocus);
    // The file dialog is a window of its own, while these numbers are places inside this window.
    if (form.kind != ControlKind::FileDialog)
        widget->setGeometry(form.geometry.left, form.geometry.top, form.geometry.width, form.geometry.height);
    return widget;
}

QWidget* MainWindow::MakePlayer(const WindowForm& window, const NetworkOverrides& overrides)
{
    // The player's requests carry the same user agent as those of the program's own HttpClient.
    const PlayerOptions options {
        .referrer = window.playerReferrer,
        .userAgent = HttpClient::UserAgent(),
    };
    auto* player = new MediaPlayer(this, options, overrides);
    player->OnFullScreenWanted([this](bool fullScreen) { SetPlayerFullScreen(fullScreen); });
    return player;
}

void MainWindow::SetPlayerFullScreen(bool fullScreen)
{
    auto* player = ControlAs<MediaPlayer>(Control::播放器);
    // A wish for the state that already holds must stop here: a second one for the full screen
    // would overwrite the kept places with the full-screen geometry, and the way back would be
    // lost.
    if (player == nullptr || player->FullScreen() == fullScreen)
        return;
    // The state changes before any geometry does, because resizeEvent and FitFrameToOuterSize ask
    // for it. Going in, the latter must not fix the size again; coming back, the former must no
    // longer stretch the player over the window.
    player->SetFullScreen(fullScreen);
    if (fullScreen) {
        playerPlace_ = player->geometry();
        windowPlace_ = geometry();
        // setFixedSize had set the least and the greatest size to the same value, so both limits
        // have to go before the window can grow.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        player->raise();
        // Without a window manager to place it, the window covers the screen by itself.
        setGeometry(screen()->geometry());
        showFullScreen();
        player->setGeometry(rect());
        player->setFocus();
    } else {
        showNormal();
        setGeometry(windowPlace_);
        player->setGeometry(playerPlace_);
        // Fixes the size again, which works now that the player no longer reports the full screen.
        FitFrameToOuterSize();
    }
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The window system may give the full-screen size only after SetPlayerFullScreen has returned,
    // so the player follows each resize until it is back in its place.
    if (auto* player = ControlAs<MediaPlayer>(Control::播放器); player && player->FullScreen())
        player->setGeometry(rect());
}

QWidget* MainWindow::ControlWidget(Control control) const
{
    const auto found = controls_.find(control);
    // Null for a control the form does not have. ControlAs passes that null on, and gives null for
    // a control of another type too, so one test at the caller covers both.
    return found == controls_.end() ? nullptr : found->second;
}

// Call Unbind before binding anew: a second Bind on its own would add its connections to the first
// ones, and one click would reach the handler twice.
void MainWindow::Bind(const WindowEvents& events, const EventRoutes& routes)
{
    routes_ = routes;
    events_ = events;
    // Replaces the handlers in events_ by their wrapped forms. The code below must take them from
    // events_, since `events` still holds the bare ones, which know nothing of being busy.
    ForEachEvent(events_, routes,
        [this](auto& handler, const EventRoute& route) { handler = Wish(std::move(handler), route); });
    EnableWishes();
    // These connections are kept in bound_, so that Unbind cuts them alone and leaves those made
    // while the window was built, such as the download box's menu.
    if (auto* play = ControlAs<QPushButton>(Control::播放); play && events_.playClicked)
        bound_.push_back(connect(play, &QPushButton::clicked, this, [this] { AskForPlay(); }));
    if (auto* address = ControlAs<QLineEdit>(Control::地址框); address && events_.playClicked)
        bound_.push_back(connect(address, &QLineEdit::returnPressed, this, [this] { AskForPlay(); }));
    if (auto* copy = ControlAs<QPushButton>(Control::复制); copy && events_.copyClicked)
        bound_.push_back(connect(copy, &QPushButton::clicked, this, [this] { events_.copyClicked(); }));
    if (auto* list = ControlAs<QTreeWidget>(Control::超级列表框1); list && events_.commentSelectionChanged)
        bound_.push_back(connect(
            list, &QTreeWidget::itemSelectionChanged, this, [this] { events_.commentSelectionChanged(); }));
    if (auto* list = ControlAs<CommentList>(Control::超级列表框1))
        BindCommentList(*list);
    if (auto* cover = ControlAs<PictureBox>(Control::封面))
        cover->OnLeftButtonPressed(events_.coverPressed);
    if (events_.saveVideoWanted)
        bound_.push_back(
            connect(saveVideo_, &QAction::triggered, this, [this] { events_.saveVideoWanted(); }));
    if (events_.saveAudioWanted)
        bound_.push_back(
            connect(saveAudio_, &QAction::triggered, this, [this] { events_.saveAudioWanted(); }));
    if (events_.copyAudioClicked)
        bound_.push_back(
            connect(copyAudio_, &QAction::triggered, this, [this] { events_.copyAudioClicked(); }));
    if (auto* player = ControlAs<MediaPlayer>(Control::播放器)) {
        player->OnQualityChosen(events_.qualityChosen);
        player->OnMediaExpired(events_.mediaExpired);
    }
    account_->OnSignInWanted(events_.signInWanted);
    account_->OnSignOutWanted(events_.signOutWanted);
}

void MainWindow::ShowAccount(const AccountView& view)
{
    account_->Show(view);
}

void MainWindow::BindCommentList(CommentList& list)
{
    list.OnEndReached(events_.commentsEndReached);
    list.OnCopyWanted(events_.copyCommentsWanted);
    list.OnExportWanted(events_.exportCommentsWanted);
}

void MainWindow::Unbind()
{
    // The exchange leaves bound_ empty, so that a later Bind starts a new list.
    for (const QMetaObject::Connection& connection : std::exchange(bound_, {}))
        disconnect(connection);
    if (auto* cover = ControlAs<PictureBox>(Control::封面))
        cover->OnLeftButtonPressed(nullptr);
    if (auto* list = ControlAs<CommentList>(Control::超级列表框1)) {
        list->OnEndReached(nullptr);
        list->OnCopyWanted(nullptr);
        list->OnExportWanted(nullptr);
    }
    if (auto* player = ControlAs<MediaPlayer>(Control::播放器)) {
        player->OnQualityChosen(nullptr);
        player->OnMediaExpired(nullptr);
    }
    account_->OnSignInWanted(nullptr);
    account_->OnSignOutWanted(nullptr);
    // Closing, dropping and AskForPlay call through events_ directly rather than by a connection,
    // so cutting the connections alone would not stop them.
    events_ = {};
    mayClose_ = nullptr;
}

void MainWindow::OnCloseWanted(std::function<bool()> mayClose)
{
    mayClose_ = std::move(mayClose);
}

void MainWindow::AskForPlay()
{
    // PlayAddress can come here at any time, before Bind or after Unbind too, when there is no
    // handler to call.
    if (events_.playClicked)
        events_.playClicked();
}

// A request that comes again once the window has closed (a second click on the close button
// while the window is slow to go, a window manager that repeats it) is the same close.
void MainWindow::closeEvent(QCloseEvent* event)
{
    // With nobody set to answer, the close is allowed.
    if (mayClose_ && !mayClose_()) {
        event->ignore();
        return;
    }
    event->accept();
    // closed_ is set before the handler runs, so a close asked for from inside that handler does
    // not report the end again.
    if (std::exchange(closed_, true))
        return;
    if (events_.destroying)
        events_.destroying();
}

namespace {

// The link a drop carries: its first address; or of its text, which may hold a title above the
// link, the first line with a web address in it, else its first line.
QString DroppedLink(const QMimeData& data)
{
    if (data.hasUrls() && !data.urls().isEmpty())
        return data.urls().constFirst().toString();
    // Carriage returns go first, so that lines ended the Windows way carry none at their end.
    // split gives at least one line even for an empty text, which the constFirst below relies on.
    const QStringList lines = data.text().remove(u'\r').split(u'\n');
    for (const QString& line : lines)
        if (line.contains(QLatin1String("https://"), Qt::CaseInsensitive)
            || line.contains(QLatin1String("http://"), Qt::CaseInsensitive))
            return line;
    return lines.constFirst();
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends the drop only if the drag was accepted here, so one without a link, or with no
    // handler bound, is refused while still in the air.
    if (events_.playClicked && !DroppedLink(*event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QString link = DroppedLink(*event->mimeData());
    if (link.isEmpty())
        return;
    event->acceptProposedAction();
    PlayAddress(link);
}

void MainWindow::PlayAddress(const QString& address)
{
    // playClicked carries no address, so the text has to be in the box before the Play is asked
    // for. Without the box nothing is asked.
    if (auto* box = ControlAs<QLineEdit>(Control::地址框)) {
        box->setText(address);
        AskForPlay();
    }
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    FitFrameToOuterSize();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FitFrameToOuterSize();
}

void MainWindow::FitFrameToOuterSize()
{
    // In full screen the limits set by SetPlayerFullScreen must stay lifted, although moves and
    // shows still lead here.
    if (auto* player = ControlAs<MediaPlayer>(Control::播放器); player && player->FullScreen())
        return;
    // An outer size of 800 by 600 with a frame that adds 16 and 39 leaves a client area of 784 by
    // 561.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize client = outerSize_ - frame;
    // Set only when it differs, so that events which follow from fixing the size do not fix the
    // same size over again.
    if (client != minimumSize() || client != maximumSize())
        setFixedSize(client);
}
