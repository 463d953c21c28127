/*
 * Runs the proxy script as a child process for the lifetime of the object and reads back the log
 * files it writes. The constructor passes the log paths inside folder_, and Tunnels and Arrivals
 * read the files afresh on each call.
 */
#include "support/DelayProxy.h"

#include "support/ListeningScript.h"

#include <QFile>

DelayProxy::DelayProxy(int servicePort, double delaySeconds, Kind kind)
{
    QStringList arguments = {"--to", QString::number(servicePort), "--delay", QString::number(delaySeconds),
        "--arrivals", folder_.filePath("arrivals.log")};
    // Only an HTTP proxy gets a path for tunnels.log; for a plain link Tunnels finds no file and
    // returns an empty list.
    if (kind == Kind::HttpProxy)
        arguments << "--connect" << folder_.filePath("tunnels.log");
    port_ = StartListening(process_, DELAY_PROXY_SCRIPT, arguments);
}

DelayProxy::~DelayProxy()
{
    process_.kill();
    // kill() does not wait, so this holds on until the process is gone, before its log folder is
    // removed.
    process_.waitForFinished();
}

std::vector<std::string> DelayProxy::Tunnels() const
{
    std::vector<std::string> tunnels;
    QFile log(folder_.filePath("tunnels.log"));
    if (!log.open(QIODevice::ReadOnly))
        return tunnels;
    while (!log.atEnd())
        tunnels.push_back(log.readLine().trimmed().toStdString());
    return tunnels;
}

// Python's time.monotonic() and steady_clock both read CLOCK_MONOTONIC on Linux.
std::vector<std::chrono::steady_clock::time_point> DelayProxy::Arrivals() const
{
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    QFile log(folder_.filePath("arrivals.log"));
    if (!log.open(QIODevice::ReadOnly))
        return arrivals;
    while (!log.atEnd()) {
        const double seconds = log.readLine().trimmed().toDouble();
        arrivals.emplace_back(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds)));
    }
    return arrivals;
}
