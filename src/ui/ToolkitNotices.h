#pragma once

#include <QString>

#include <functional>

// Runs `operation`, leaving out the messages that the toolkit writes from this thread meanwhile
// and that `unwanted` picks; every other message goes where it would have gone.
void WithoutToolkitNotices(
    const std::function<bool(const QString& message)>& unwanted, const std::function<void()>& operation);
