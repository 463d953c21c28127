/*
 * Puts the outcome of a Play into the window in two steps. EmptyPage clears what the video before
 * left, and ShowPage then writes the parts that were found, so a part that is absent leaves its
 * control as it is. The comment store is replaced in the first step and filled in the second.
 */
#include "app/ShowPage.h"

#include "comments/CommentPages.h"

namespace {

constexpr Control List = Control::超级列表框1;

void ShowDetails(Window& window, const PageDetails& details)
{
    window.WriteLabelCaption(Control::发布者, Utf8 {details.publisher});
    window.WriteLabelCaption(Control::上传时间, Utf8 {details.uploaded});
    window.WriteLabelCaption(Control::播放量, Utf8 {details.views});
    window.WriteLabelCaption(Control::描述, Utf8 {details.description});
}

void ShowComments(Window& window, CommentStore& store, const FirstComments& first)
{
    // Set before any row is appended, since AppendComments converts each text by this flag.
    store.inUtf8 = first.keptInUtf8;
    store.paging.source = first.source;
    store.paging.videoId = first.videoId;
    FollowFirstPage(window, store, AppendComments(window, store, first.page), first.answered);
}

} // namespace

void EmptyPage(Window& window, Player& player, CommentStore& comments)
{
    player.ClosePlayer(Control::播放器);
    player.ShowQualities(Control::播放器, {});
    window.WriteHint(Control::下载地址框, Utf8 {});
    window.OfferAudio(false);
    window.RemoveAllRows(List);
    window.ShowListStatus(List, Utf8 {});
    // The fresh store has no source and no ids, so no further page is asked for until a first page
    // has been shown.
    comments = CommentStore();
}

void ShowPage(Window& window, Player& player, CommentStore& comments, const FoundPage& found)
{
    if (found.details)
        ShowDetails(window, *found.details);
    if (found.fileAddress)
        window.WriteEditText(Control::下载地址框, Utf8 {*found.fileAddress});
    if (found.fileHint)
        window.WriteHint(Control::下载地址框, Utf8 {*found.fileHint});
    // An address that is present but empty withdraws the offer.
    if (found.audioAddress)
        window.OfferAudio(!found.audioAddress->empty());
    if (found.qualities)
        player.ShowQualities(Control::播放器, *found.qualities);
    if (!found.media.addresses.empty())
        player.WritePlayerMedia(Control::播放器, found.media);
    if (found.cover)
        window.WritePicture(Control::封面, *found.cover);
    if (found.comments)
        ShowComments(window, comments, *found.comments);
    if (found.message)
        window.ShowMessage(*found.message, MessageStyle::Error);
}
