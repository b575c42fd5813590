#include "core/tasks/startrequest.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kFormatKey = QStringLiteral("format");
const QString kFormatName = QStringLiteral("reelwright start");
const QString kVersionKey = QStringLiteral("version");
const QString kArgsKey = QStringLiteral("args");
const QString kWorkingDirKey = QStringLiteral("workingDir");
const QString kTokenKey = QStringLiteral("activationToken");

} // namespace

QByteArray SerializeStartRequest(const StartRequest& request) {
    QJsonObject object;
    object.insert(kFormatKey, kFormatName);
    object.insert(kVersionKey, kStartRequestVersion);
    object.insert(kArgsKey, QJsonArray::fromStringList(request.args));
    object.insert(kWorkingDirKey, request.workingDir);
    if (!request.activationToken.isEmpty())
        object.insert(kTokenKey, request.activationToken);
    // Compact JSON escapes every line break inside strings, so the request is one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<StartRequest> ParseStartRequest(const QByteArray& line) {
    if (line.size() > kStartRequestMaxBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue version = object.value(kVersionKey);
    if (object.value(kFormatKey).toString() != kFormatName || !version.isDouble() || version.toDouble() < 1 ||
        version.toDouble() > kStartRequestVersion)
        return std::nullopt;
    const QJsonValue args = object.value(kArgsKey);
    const QJsonValue workingDir = object.value(kWorkingDirKey);
    // Relative paths are resolved against the folder, so it must be a whole path itself.
    if (!args.isArray() || !workingDir.isString() || !QDir::isAbsolutePath(workingDir.toString()))
        return std::nullopt;
    StartRequest request;
    for (const QJsonValue& arg : args.toArray()) {
        if (!arg.isString())
            return std::nullopt;
        request.args.append(arg.toString());
    }
    request.workingDir = workingDir.toString();
    request.activationToken = object.value(kTokenKey).toString();
    return request;
}

QByteArray StartRequestAccepted() {
    return QByteArrayLiteral("accepted\n");
}
