/*
 * Puts a Qt message handler of its own in place for the length of one call and the former one back
 * after it. The handler reads what it needs from one file-wide record, since Qt gives it no
 * argument for that.
 */
#include "ui/ToolkitNotices.h"

#include <QThread>
#include <QtGlobal>

namespace {

struct Filter {
    QtMessageHandler otherwise = nullptr;
    const std::function<bool(const QString&)>* unwanted = nullptr;
    QThread* thread = nullptr;
};

Filter filter;

void LeaveOutUnwanted(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The thread is compared first, so `unwanted` runs only on the thread that asked.
    if (QThread::currentThread() != filter.thread || !(*filter.unwanted)(message))
        filter.otherwise(type, context, message);
}

} // namespace

void WithoutToolkitNotices(
    const std::function<bool(const QString& message)>& unwanted, const std::function<void()>& operation)
{
    filter.unwanted = &unwanted;
    filter.thread = QThread::currentThread();
    filter.otherwise = qInstallMessageHandler(LeaveOutUnwanted);
    operation();
    qInstallMessageHandler(filter.otherwise);
}
