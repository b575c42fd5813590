#include "core/profiles/catalogue.h"

#include "core/profiles/profile.h"

namespace Catalogue {

QString FirstRunProfile() {
    return QStringLiteral("MP4 - H.264 AAC");
}

QStringList Names(const QString& appDir) {
    return ProfileCatalogue(appDir);
}

int Find(const QStringList& names, const QString& name) {
    const qsizetype exact = names.indexOf(name);
    if (exact >= 0)
        return int(exact);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int ChosenIndex(const QStringList& names, const std::optional<QString>& storedName,
                const std::optional<int>& storedIndex) {
    if (names.isEmpty())
        return -1;
    if (storedName && !storedName->isEmpty()) {
        if (const qsizetype at = names.indexOf(*storedName); at >= 0)
            return int(at);
    } else if (storedIndex) {
        // An index only means something to the list it was written for; no name beside it means an
        // older build wrote it, and its list is the best guess there is.
        return *storedIndex >= 0 && *storedIndex < names.size() ? *storedIndex : -1;
    }
    const int first = Find(names, FirstRunProfile());
    return first >= 0 ? first : 0;
}

} // namespace Catalogue
