#pragma once

#include <QCoro/QCoroTask>

namespace velmora {

// Whether the Secret Service's default collection, where our items live, is locked. The keychain layer
// reports items of a locked collection as missing; this tells the two apart. False where there is no
// Secret Service or the question cannot be answered: the keychain layer's own answer then stands.
QCoro::Task<bool> defaultCollectionIsLocked();

} // namespace velmora
