#include "support/DelayProxy.h"

#include <QFile>

#include <stdexcept>

DelayProxy::DelayProxy(int servicePort, double delaySeconds, Kind kind)
{
    QStringList arguments
        = {DELAY_PROXY_SCRIPT, "--to", QString::number(servicePort), "--delay", QString::number(delaySeconds)};
    if (kind == Kind::HttpProxy)
        arguments << "--connect" << folder_.filePath("tunnels.log");
    arguments << "--arrivals" << folder_.filePath("arrivals.log");
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start("python3", arguments);
    while (process_.waitForReadyRead(10'000) && !process_.canReadLine()) { }
    const QByteArray line = process_.readLine().trimmed();
    if (!line.startsWith("port "))
        throw std::runtime_error("the delay proxy did not start");
    port_ = line.mid(5).toInt();
}

DelayProxy::~DelayProxy()
{
    process_.kill();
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
