#pragma once

#include <QProcess>
#include <QStringList>

#include <stdexcept>

// Starts the Python script of a local stand-in with `arguments` in `process` and gives the port
// it listens on, once it says so ("port N" on its first line).
inline int StartListening(QProcess& process, const QString& script, const QStringList& arguments)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start("python3", QStringList {script} + arguments);
    while (process.waitForReadyRead(30'000) && !process.canReadLine()) { }
    const QByteArray line = process.readLine().trimmed();
    if (!line.startsWith("port "))
        throw std::runtime_error(script.toStdString() + " did not start");
    return line.mid(5).toInt();
}
