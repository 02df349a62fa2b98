#pragma once

#include "ui/away/AwayFacade.h"
#include "ui/core/ProjectsFacade.h"
#include "ui/core/SettingsFacade.h"
#include "ui/core/TimeEntriesFacade.h"
#include "ui/core/UserGadget.h"
#include "ui/session/AuthFacade.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// Types of the layers below and of Qt, named for QML so that views declare them by type and the lint checks
// every member they read.

// The composition root builds the facades and passes them in; QML never creates one.

struct AuthFacadeForQml {
    Q_GADGET
    QML_FOREIGN(velmora::AuthFacade)
    QML_NAMED_ELEMENT(AuthFacade)
    QML_UNCREATABLE("Passed in by the composition root.")
};

struct TimeEntriesFacadeForQml {
    Q_GADGET
    QML_FOREIGN(velmora::TimeEntriesFacade)
    QML_NAMED_ELEMENT(TimeEntriesFacade)
    QML_UNCREATABLE("Passed in by the composition root.")
};

struct ProjectsFacadeForQml {
    Q_GADGET
    QML_FOREIGN(velmora::ProjectsFacade)
    QML_NAMED_ELEMENT(ProjectsFacade)
    QML_UNCREATABLE("Passed in by the composition root.")
};

struct SettingsFacadeForQml {
    Q_GADGET
    QML_FOREIGN(velmora::SettingsFacade)
    QML_NAMED_ELEMENT(SettingsFacade)
    QML_UNCREATABLE("Passed in by the composition root.")
};

struct AwayFacadeForQml {
    Q_GADGET
    QML_FOREIGN(velmora::AwayFacade)
    QML_NAMED_ELEMENT(AwayFacade)
    QML_UNCREATABLE("Passed in by the composition root.")
};

// The signed-in user, a value the auth facade hands out.
struct UserGadgetForQml {
    Q_GADGET
    QML_FOREIGN(velmora::UserGadget)
    QML_VALUE_TYPE(user)
};

// The day's rows are a list model; Qt 6.4 names no such type for QML.
struct ItemModelForQml {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

} // namespace velmora
