#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <string>
#include <vector>

// delay_proxy.py in front of the fake service: a link that delays each direction by
// `delaySeconds`, or, as an HTTP proxy, one that tunnels every CONNECT to the service.
class DelayProxy {
public:
    enum class Kind { Link, HttpProxy };
    DelayProxy(int servicePort, double delaySeconds, Kind kind = Kind::Link);
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    int Port() const { return port_; }
    // The targets ("host:port") of the CONNECT requests that the proxy was sent, in order.
    std::vector<std::string> Tunnels() const;
    // The moments at which chunks from the clients arrived, on std::chrono::steady_clock.
    std::vector<std::chrono::steady_clock::time_point> Arrivals() const;

private:
    QTemporaryDir folder_;
    QProcess process_;
    int port_ = 0;
};
