#pragma once

// The request targets (path and query) that the fake service sees for a video id: the program's
// own request addresses less their scheme and host.
#include "shortvideo/Comments.h"
#include "shortvideo/VideoDetail.h"

#include <QString>

inline QString DetailTarget(const char* id)
{
    return QString::fromStdString(DetailRequestAddress(id).substr(8 + DetailApiHost.size()));
}

inline QString RepliesTarget(const char* id)
{
    return QString::fromStdString(ReplyRequestAddress(id).substr(8 + ApiHost.size()));
}
