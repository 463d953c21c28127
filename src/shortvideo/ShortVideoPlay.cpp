#include "shortvideo/ShortVideoPlay.h"

#include "shortvideo/Comments.h"
#include "shortvideo/VideoDetail.h"
#include "shortvideo/text/Gbk.h"

FoundPage LookUpShortVideo(Network& network, const std::string& address)
{
    // The comment request comes last; its connection can open while the others are under way.
    network.AnnounceGet(CommentRequestFor(address));
    return LookUpVideoDetail(network, address);
}

FoundPage FirstShortVideoComments(Network& network, Clock& clock, const std::string& address)
{
    return {.comments = LoadComments(network, clock, address)};
}
