#pragma once

#include "core/NetworkOverrides.h"

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

// The local stand-in for the video service (fake_service.py), over real TLS with a certificate
// authority made for the tests. Answers are given as routes: request target to answer, as the
// script describes them.
class FakeService {
public:
    enum class Certificate { SignedByTheTestAuthority, SelfSigned };
    explicit FakeService(
        const QJsonObject& routes, Certificate certificate = Certificate::SignedByTheTestAuthority);
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    int Port() const { return port_; }
    // Answers with `routes` from now on.
    void SetRoutes(const QJsonObject& routes);
    // The certificate authority that signed the service's certificate.
    static std::string CaFile();
    // Sends requests for `host` on the https port to this service.
    std::string ConnectTo(const std::string& host) const;
    // What the network client and the player need to reach `hosts` here, trusting the service.
    NetworkOverrides Reaching(std::initializer_list<std::string> hosts) const;
    // https://<host>:<port><target> for requests made straight to the service.
    std::string Url(const std::string& target, const std::string& host = "localhost") const;

    struct Request {
        std::string target;
        QJsonObject headers;
        int clientPort; // the same for requests on one connection
        std::optional<QJsonObject> form = std::nullopt; // a POST's fields
    };
    std::vector<Request> Requests() const;

private:
    QTemporaryDir folder_;
    QProcess process_;
    int port_ = 0;
};
