/*
 * Runs the service script as a child process and exchanges files with it: routes go in through one
 * file, and the requests it logged are read back from another. Both lie in a folder of the
 * instance's own, while the certificates are shared by all instances. The port found at the start
 * goes into the addresses and overrides given to callers.
 */
#include "support/FakeService.h"

#include "support/ListeningScript.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <stdexcept>

namespace {

// Made on first use and kept until the program exits, so every service and CaFile name the same
// folder.
QString CertificateFolder()
{
    static QTemporaryDir folder;
    return folder.path();
}

} // namespace

void FakeService::SetRoutes(const QJsonObject& routes)
{
    // QSaveFile replaces the old file only on commit, so a reader finds either the old routes or
    // the new ones, whole.
    QSaveFile routesFile(folder_.filePath("routes.json"));
    if (!routesFile.open(QIODevice::WriteOnly) || routesFile.write(QJsonDocument(routes).toJson()) < 0
        || !routesFile.commit())
        throw std::runtime_error("cannot write the routes");
}

FakeService::FakeService(const QJsonObject& routes, Certificate certificate)
{
    SetRoutes(routes);
    QStringList arguments = {"--certs", CertificateFolder(), "--routes", folder_.filePath("routes.json"),
        "--log", folder_.filePath("requests.log")};
    if (certificate == Certificate::SelfSigned)
        arguments << "--self-signed";
    port_ = StartListening(process_, FAKE_SERVICE_SCRIPT, arguments);
}

FakeService::~FakeService()
{
    // Waits for the killed process to end before the members, and with them its folder, are
    // destroyed.
    process_.kill();
    process_.waitForFinished();
}

std::string FakeService::CaFile()
{
    return (CertificateFolder() + "/ca.pem").toStdString();
}

std::string FakeService::ConnectTo(const std::string& host) const
{
    return host + ":443:127.0.0.1:" + std::to_string(port_);
}

NetworkOverrides FakeService::Reaching(std::initializer_list<std::string> hosts) const
{
    NetworkOverrides overrides {CaFile(), {}};
    for (const std::string& host : hosts)
        overrides.connectTo.push_back(ConnectTo(host));
    return overrides;
}

std::string FakeService::Url(const std::string& target, const std::string& host) const
{
    return "https://" + host + ":" + std::to_string(port_) + target;
}

std::vector<FakeService::Request> FakeService::Requests() const
{
    std::vector<Request> requests;
    QFile log(folder_.filePath("requests.log"));
    // A log that cannot be opened counts as no requests.
    if (!log.open(QIODevice::ReadOnly))
        return requests;
    while (!log.atEnd()) {
        // Each line of the log is one JSON object.
        const QJsonObject entry = QJsonDocument::fromJson(log.readLine()).object();
        Request request {
            entry["target"].toString().toStdString(), entry["headers"].toObject(), entry["port"].toInt()};
        if (entry.contains("form"))
            request.form = entry["form"].toObject();
        requests.push_back(std::move(request));
    }
    return requests;
}
